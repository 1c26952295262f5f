#include "dospc/program_environment.hpp"

#include <algorithm>
#include <string_view>

#include "dospc/dos/command/command_image.hpp"

namespace dospc {

namespace {

std::string_view NameOf(std::string_view entry) {
  return entry.substr(0, entry.find('='));
}

void Set(std::vector<std::string>& variables, const std::string& entry) {
  std::string_view name = NameOf(entry);
  auto same = std::find_if(variables.begin(), variables.end(),
                           [&](const std::string& v) { return NameOf(v) == name; });
  bool removing = entry.size() == name.size() + 1;
  if (same == variables.end()) {
    if (!removing) variables.push_back(entry);
  } else if (removing) {
    variables.erase(same);
  } else {
    *same = entry;
  }
}

}  // namespace

std::vector<std::string> ProgramEnvironment(const dos::Dos& dos,
                                            const std::vector<std::string>& given) {
  // COMSPEC is the PC's own command processor, whatever the host's says.
  std::vector<std::string> variables = {"COMSPEC=" + std::string(command::kComspec)};
  for (const char* name : {"PATH", "PROMPT"}) {
    std::string value = dos.getEnv(name);
    if (value.empty() && std::string_view(name) == "PROMPT") value = "$P$G";
    if (!value.empty()) variables.push_back(std::string(name) + "=" + value);
  }
  for (const std::string& entry : given) Set(variables, entry);
  return variables;
}

}  // namespace dospc
