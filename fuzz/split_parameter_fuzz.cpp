// Any command-line parameter through the slash-option splitter. A parameter
// longer than one character that starts with "/" gives its first three
// characters as the switch and the next 75 as the value; any other gives no
// switch and the parameter itself, cut to 75, as the value. Switch and value
// differ from the parameter's characters only where a to z became A to Z.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "startup/startup.hpp"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// `out` is `in` with at most the letters a to z raised, when `raise`; else the same.
void CheckSame(std::string_view in, std::string_view out, bool raise) {
  Check(in.size() == out.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    bool lower = c >= 'a' && c <= 'z';
    char wanted = raise && lower ? static_cast<char>(c - 'a' + 'A') : c;
    Check(out[i] == wanted);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view parameter(reinterpret_cast<const char*>(data), size);
  SplitResult r = SplitParameter(parameter);
  Check(r.OptionSwitch.size() <= 3 && r.OptionValue.size() <= 75);
  bool isSwitch = parameter.size() > 1 && parameter[0] == '/';
  if (isSwitch) {
    CheckSame(parameter.substr(0, 3), r.OptionSwitch, true);
    CheckSame(parameter.substr(std::min<std::size_t>(3, parameter.size()), 75), r.OptionValue,
              true);
  } else {
    Check(r.OptionSwitch.empty());
    CheckSame(parameter.substr(0, 75), r.OptionValue, false);
  }
  return 0;
}
