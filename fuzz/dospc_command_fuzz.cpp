// Any bytes as a batch file, run on the PC's command processor over
// temporary drives C: and D:. The run ends (Ctrl+\ comes after some
// hundred checks for Ctrl+C, so an endless loop ends too), the host
// process survives every line, and nothing outside the drives is touched:
// a file beside them keeps its bytes and no file appears beside them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "dospc/command_run.hpp"
#include "platform/dos/dos.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

void Check(bool ok) {
  if (!ok) std::abort();
}

const char kBeside[] = "keep these bytes";

struct Place {
  Place() {
    base = testsupport::MakeTempDirectory("zelmcmd-");
    Check(!base.empty());
    std::ofstream(base + "/BESIDE.TXT") << kBeside;
  }
  void fresh() {
    for (const char* drive : {"/c", "/d"}) {
      std::error_code ec;
      fs::remove_all(base + drive, ec);
      fs::create_directories(base + drive + "/SUB");
    }
    std::ofstream(base + "/d/A.TXT") << "text\r\n";
  }
  void checkOutside() const {
    std::ifstream in(base + "/BESIDE.TXT", std::ios::binary);
    Check(std::string(std::istreambuf_iterator<char>(in), {}) == kBeside);
    int entries = 0;
    for (const auto& e : fs::directory_iterator(base)) {
      (void)e;
      ++entries;
    }
    Check(entries == 3);  // c, d and BESIDE.TXT
  }
  std::string base;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Place place;
  place.fresh();
  {
    std::ofstream(place.base + "/d/X.BAT", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    dos::Dos dos({{'C', place.base + "/c"}, {'D', place.base + "/d"}}, place.base + "/d/zelmdos",
                 place.base + "/d", {"PATH=C:\\"});
    dos.setShortNames(true);
    dospc::CommandRequest request;
    request.line = "X A B";
    request.variables = {"COMSPEC=C:\\COMMAND.COM", "PATH=D:\\SUB", "PROMPT=$P$G"};
    request.keys = "\x1c";
    request.keysAfterChecks = 300;
    dospc::CommandResult result = dospc::RunCommandLine(dos, request);
    Check(result.loaded);
    Check(result.ending != dospc::PcEnding::kRunning);
  }
  place.checkOutside();
  return 0;
}
