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

// The line for standard error: what the report says, about the program as
// it was given; a graphics program is sent where it can run.
std::string ErrorLine(const std::string& program, const std::string& report) {
  if (report == "graphics" || report == "error: " + std::string(dospc::kNeedsGraphicsForShell)) {
    return program + ": " + dospc::kNeedsGraphics + "; DOSBox draws one (dosbox " + program + ")";
  }
  std::string why = report.rfind("error: ", 0) == 0 ? report.substr(7) : report;
  if (why.rfind(program, 0) == 0) return why;  // it names the program already
  return program + ": " + why;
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
  bool reporting = !options.reportFile.empty();
  dospc::TerminalOutcome outcome;
  int status = RunPcOnHost("zelmdos", [&](PcHostSession& host) {
    std::string dosName;
    if (!options.commandLine && !FindProgram(host.dos, options.program, dosName, outcome.report)) {
      outcome.report = "error: " + outcome.report;
      return kCannotRun;
    }
    // Whoever asked for a report (the shell) has warned of the terminal.
    host.warnOfTerminal = !reporting;
    host.keepScreen = options.keepScreen;
    // Made first: whether its keys are standard input's follows from it.
    Console& console = host.console();
    dospc::PcDevices devices{console, &host.streams, host.startScreen, host.keysFromInput(),
                             host.stopAsJob};
    if (options.commandLine) {
      outcome = dospc::RunCommandInTerminal(devices, host.dos, options.line, options.variables);
    } else if (IsBatchFile(dosName)) {
      outcome =
          dospc::RunCommandInTerminal(devices, host.dos, dosName + options.tail, options.variables);
    } else {
      outcome = dospc::RunInTerminal(devices, host.dos, dosName, options.tail, options.variables);
    }
    return outcome.status;
  });
  if (reporting) {
    // Emptied after a normal run too: what an earlier run said is gone.
    std::ofstream report(options.reportFile, std::ios::trunc);
    if (!outcome.report.empty()) report << outcome.report << '\n';
    report.close();
    if (!report)
      std::fprintf(stderr, "zelmdos: %s: cannot write the report\n", options.reportFile.c_str());
  } else if (!outcome.report.empty()) {
    std::fprintf(stderr, "zelmdos: %s\n", ErrorLine(options.program, outcome.report).c_str());
  }
  return status;
}
