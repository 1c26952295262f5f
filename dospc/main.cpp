// zelmdos: runs one DOS program on the PC in the terminal and exits with its
// return code.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dospc/options.hpp"
#include "dospc/terminal_run.hpp"
#include "platform/dos/dos.hpp"
#include "platform/machine/composition_root.hpp"
#include "platform/terminal/terminal_console.hpp"

namespace {

constexpr int kCannotRun = 2;

bool IsDosPath(const std::string& path) {
  bool drive = path.size() >= 2 && path[1] == ':' &&
               ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  return drive || path.find('\\') != std::string::npos;
}

// The program's DOS name, from a DOS path or a host path on one of the drives.
bool FindProgram(dos::Dos& dos, const std::string& given, std::string& dosName,
                 std::string& error) {
  std::error_code ec;
  if (IsDosPath(given)) {
    std::optional<std::string> host = dos.hostProgramPath(given);
    dosName = dos.fullPath(given);
    if (!host || dosName.empty() || !std::filesystem::is_regular_file(*host, ec)) {
      error = given + ": no such DOS program";
      return false;
    }
    return true;
  }
  std::filesystem::path host = std::filesystem::absolute(given, ec);
  if (ec || !std::filesystem::is_regular_file(host, ec)) {
    error = given + ": no such file";
    return false;
  }
  dosName = dos.dosPath(host.lexically_normal().string());
  if (dosName.empty()) {
    error = given + ": on none of the PC's drives";
    return false;
  }
  return true;
}

bool IsBatchFile(const std::string& dosName) {
  return dosName.size() > 4 && dosName.compare(dosName.size() - 4, 4, ".BAT") == 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> parameters(argv + 1, argv + argc);
  dospc::Options options;
  std::string error;
  if (!dospc::ParseOptions(parameters, options, error)) {
    std::fprintf(stderr, "zelmdos: %s\n", error.c_str());
    return kCannotRun;
  }
  if (options.help) {
    std::fputs(dospc::UsageText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("zelmdos %s\n", ZELM_VERSION);
    return 0;
  }
  dospc::TerminalOutcome outcome;
  int status = RunPcOnHost("zelmdos", [&](PcHostSession& host) {
    std::string dosName;
    if (!options.commandLine && !FindProgram(host.dos, options.program, dosName, outcome.report)) {
      outcome.report = "error: " + outcome.report;
      return kCannotRun;
    }
    std::string message;
    TerminalConsole* console = host.openConsole(message);
    if (console == nullptr) {
      outcome.report = "error: " + message;
      return kCannotRun;
    }
    if (options.commandLine) {
      outcome = dospc::RunCommandInTerminal(*console, host.dos, options.line, host.stopAsJob);
    } else if (IsBatchFile(dosName)) {
      outcome =
          dospc::RunCommandInTerminal(*console, host.dos, dosName + options.tail, host.stopAsJob);
    } else {
      outcome = dospc::RunInTerminal(*console, host.dos, dosName, options.tail, host.stopAsJob);
    }
    // What the program left stays on the terminal once it is given back.
    console->keepTextAtEnd();
    return outcome.status;
  });
  if (!outcome.report.empty()) {
    if (!options.reportFile.empty()) {
      std::ofstream report(options.reportFile, std::ios::trunc);
      report << outcome.report << '\n';
      if (!report)
        std::fprintf(stderr, "zelmdos: %s: cannot write the report\n", options.reportFile.c_str());
    } else {
      std::string line = outcome.report.rfind("error: ", 0) == 0 ? outcome.report.substr(7)
                         : outcome.report == "graphics" ? std::string(dospc::kNeedsGraphics)
                                                        : outcome.report;
      std::fprintf(stderr, "zelmdos: %s\n", line.c_str());
    }
  }
  return status;
}
