// DOS programs on the built-in PC: the program zelmdos, found beside the shell
// or along PATH, runs the program in the shell's own terminal as the
// foreground job. What went wrong, if anything, comes back in a report file:
// "graphics" when the program asked for a graphics screen before it showed
// anything (the emulator then runs it from its start), or "error: " and a
// one-line message for a box.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "platform/dos/dos_rules.hpp"
#include "platform/exec/dos_emulator.hpp"
#include "platform/exec/exec_internal.hpp"
#include "platform/exec/program_runner.hpp"
#include "platform/host/private_temp_file.hpp"

namespace dos {

namespace {

constexpr const char* kPcProgram = "zelmdos";

// The first line of a small file, or empty.
std::string FirstLine(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return {};
  char buffer[512];
  ssize_t got = 0;
  do {
    got = ::read(fd, buffer, sizeof buffer);
  } while (got < 0 && errno == EINTR);
  ::close(fd);
  if (got <= 0) return {};
  std::string text(buffer, static_cast<std::size_t>(got));
  std::size_t end = text.find_first_of("\r\n");
  return end == std::string::npos ? text : text.substr(0, end);
}

}  // namespace

namespace emulator {

std::optional<std::string> FindBuiltinPc(const std::string& shellProgram,
                                         const std::string& hostPath) {
  // An absolute path is taken when it names an executable file.
  std::size_t slash = shellProgram.rfind('/');
  if (slash != std::string::npos) {
    if (auto beside = FindProgram(shellProgram.substr(0, slash + 1) + kPcProgram, "")) {
      return beside;
    }
  }
  return FindProgram(kPcProgram, hostPath);
}

std::string PcTail(std::string_view tail) {
  return HostFormOfDosName(CommandTail(tail));
}

}  // namespace emulator

std::vector<std::string> ProgramRunner::pcForLines(std::string& whyNot) const {
  if (emulator.program.empty()) {
    whyNot = "DOS programs are off: ZELM_DOS_EMULATOR is empty";
    return {};
  }
  if (emulator.program != "builtin") {
    whyNot = "a DOS program within a command line runs on zelmdos only: ZELM_DOS_EMULATOR is " +
             emulator.program;
    return {};
  }
  std::optional<std::string> pc = emulator::FindBuiltinPc(
      dos_.programHostPath(), emulator::EnvValue(dos_.hostEnvironment(), "PATH"));
  if (!pc) {
    whyNot = "DOS program needs zelmdos, the PC that runs it: not found";
    return {};
  }
  return {*pc};
}

bool ProgramRunner::runOnBuiltinPc(const std::string& hostFile, std::string_view tail,
                                   ExecResult& ran) {
  std::optional<std::string> pc = emulator::FindBuiltinPc(
      dos_.programHostPath(), emulator::EnvValue(dos_.hostEnvironment(), "PATH"));
  if (!pc) {
    runProblem_ = "DOS program needs zelmdos, the PC that runs it: not found";
    return false;
  }
  // Owner-only, and gone after the run or when a signal ends the shell.
  PrivateTempFile report(TemporaryDirectory(dos_.hostEnvironment()), "zelm-pc-");
  if (report.path().empty() || !report.writeAndClose("")) {
    runProblem_ = "DOS program cannot start: no temporary file for its report";
    ran = {Error::kTooManyOpenFiles, 0};
    return true;
  }
  // The shell shows the program's last screen under its prompt as the
  // program left it.
  std::vector<std::string> argv{*pc,
                                "--tail=" + emulator::PcTail(tail),
                                "--report=" + report.path(),
                                "--keep-screen",
                                "--",
                                hostFile};
  ran = runHostProgram(argv, childDirectory());
  if (!Ok(ran.error)) {
    runProblem_ = "DOS program needs zelmdos: it cannot be started";
    return true;
  }
  std::string said = FirstLine(report.path());
  if (said == "graphics") {
    runProblem_ = "DOS program needs a graphics screen: DOSBox with a display";
    return false;
  }
  if (said.rfind("error: ", 0) == 0) {
    runProblem_ = said.substr(7);
    ran.error = Error::kBadFormat;
  }
  return true;
}

}  // namespace dos
