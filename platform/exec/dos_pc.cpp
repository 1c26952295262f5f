// DOS programs on the built-in PC: the program zelmdos, found beside the shell
// or along PATH, runs the program in the shell's own terminal as the
// foreground job, with the shell's DOS environment. What went wrong, if
// anything, comes back in a report: "graphics" when the program asked for a
// graphics screen before it showed anything (the emulator then runs it from
// its start, unless it is a batch file), or "error: " and a one-line message
// for a box.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "platform/dos/dos_rules.hpp"
#include "platform/exec/dos_emulator.hpp"
#include "platform/exec/exec_internal.hpp"
#include "platform/exec/program_runner.hpp"

namespace dos {

namespace {

constexpr const char* kPcProgram = "zelmdos";

// The pipe the PC's report comes back through: zelmdos writes to it as
// /dev/fd/N and the pipe keeps the line until it is read, so nothing is
// made in TMPDIR and nothing can be left there, however the shell ends.
class ReportPipe {
 public:
  ReportPipe() {
    if (::pipe2(ends_, O_CLOEXEC) != 0 || ::fcntl(ends_[0], F_SETFL, O_NONBLOCK) != 0) {
      closeEnds();
    }
  }
  ~ReportPipe() { closeEnds(); }
  ReportPipe(const ReportPipe&) = delete;
  ReportPipe& operator=(const ReportPipe&) = delete;

  bool made() const { return ends_[1] >= 0; }
  int writeEnd() const { return ends_[1]; }
  // The first line written, or empty; what the child wrote before it ended
  // is all in the pipe by now, and nothing waits for more.
  std::string firstLine() {
    std::string text;
    char buffer[512];
    for (;;) {
      ssize_t got = ::read(ends_[0], buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      text.append(buffer, static_cast<std::size_t>(got));
      if (text.find('\n') != std::string::npos) break;
    }
    std::size_t end = text.find_first_of("\r\n");
    return end == std::string::npos ? text : text.substr(0, end);
  }

 private:
  void closeEnds() {
    for (int& fd : ends_) {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
  }
  int ends_[2] = {-1, -1};
};

// The shell's DOS environment for the program, as zelmdos's -e words in the
// host's text. PATH and COMSPEC are left to zelmdos, which makes them from
// the same host variables and drives in the names DOS programs see (8.3).
std::vector<std::string> EnvironmentWords(const std::vector<std::string>& environment) {
  std::vector<std::string> words;
  for (const std::string& entry : environment) {
    if (entry.rfind("PATH=", 0) == 0 || entry.rfind("COMSPEC=", 0) == 0) continue;
    words.push_back("--env=" + HostFormOfDosName(entry));
  }
  return words;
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
  std::vector<std::string> words{*pc};
  for (std::string& word : EnvironmentWords(dos_.environment())) words.push_back(std::move(word));
  return words;
}

bool ProgramRunner::runOnBuiltinPc(const std::string& hostFile, std::string_view tail,
                                   ExecResult& ran) {
  std::optional<std::string> pc = emulator::FindBuiltinPc(
      dos_.programHostPath(), emulator::EnvValue(dos_.hostEnvironment(), "PATH"));
  if (!pc) {
    runProblem_ = "DOS program needs zelmdos, the PC that runs it: not found";
    return false;
  }
  ReportPipe report;
  if (!report.made()) {
    runProblem_ = "DOS program cannot start: no pipe for its report";
    ran = {Error::kTooManyOpenFiles, 0};
    return true;
  }
  // The shell shows the program's last screen under its prompt as the
  // program left it.
  std::vector<std::string> argv{*pc, "--tail=" + emulator::PcTail(tail),
                                "--report=/dev/fd/" + std::to_string(report.writeEnd()),
                                "--keep-screen"};
  for (std::string& word : EnvironmentWords(dos_.environment())) argv.push_back(std::move(word));
  argv.insert(argv.end(), {"--", hostFile});
  ran = runHostProgram(argv, childDirectory(), {report.writeEnd()});
  if (!Ok(ran.error)) {
    runProblem_ = "DOS program needs zelmdos: it cannot be started";
    return true;
  }
  std::string said = report.firstLine();
  if (said == "graphics" && exec_internal::Extension(hostFile) == ".BAT") {
    // A batch file's earlier lines may have moved or erased files: run again
    // from its start in the emulator they would do it twice.
    runProblem_ =
        "a batch file started a graphics program: ZELM_DOS_EMULATOR=dosbox runs it in DOSBox";
    ran.error = Error::kBadFormat;
    return true;
  }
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
