// Load and execute: runs a host program for a DOS program name and command
// tail. A POSIX shell given "/C line" runs the line with its DOS names in host
// form, and the directory the line ends in becomes the shell's current one, as
// a child's CD did under DOS.
#include "platform/exec/program_runner.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/dos_rules.hpp"
#include "platform/exec/command_line.hpp"
#include "platform/exec/dos_emulator.hpp"
#include "platform/exec/exec_internal.hpp"
#include "platform/host/foreground_job.hpp"
#include "platform/host/private_temp_file.hpp"

namespace dos {

namespace {

// The code that load-and-execute gives for a host errno.
Error ExecError(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return Error::kFileNotFound;
    case ENOEXEC:
      return Error::kBadFormat;
    case ENOMEM:
    case E2BIG:
    case EAGAIN:
      return Error::kNotEnoughMemory;
    default:
      return FromErrno(error, Error::kAccessDenied);
  }
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string BaseName(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string RealPath(const std::string& path) {
  char buffer[PATH_MAX];
  return ::realpath(path.c_str(), buffer) ? std::string(buffer) : path;
}

bool EndsWithBat(std::string_view name) {
  return name.size() >= 4 && EqualNoCaseAscii(name.substr(name.size() - 4), ".BAT");
}

bool IsPosixShell(const std::string& path) {
  std::string name = BaseName(path);
  return name == "sh" || name == "bash" || name == "dash" || name == "zsh" || name == "ksh";
}

// The host file of a program name, when it is a regular file.
Error FindRegularFile(const Dos& dos, std::string_view program, std::string& file) {
  if (program.empty()) return Error::kFileNotFound;
  std::optional<std::string> found = dos.hostProgramPath(program);
  if (!found) return Error::kFileNotFound;
  struct stat st {};
  if (::stat(found->c_str(), &st) != 0) return ExecError(errno);
  if (!S_ISREG(st.st_mode)) return Error::kAccessDenied;
  file = *found;
  return Error::kOk;
}

// The command processor: COMSPEC's host file, or a POSIX shell by name.
// It is compared with links resolved, but run by its own name, as a
// multi-call binary behind a link goes by the name it is called with.
struct CommandProcessor {
  std::string file;        // COMSPEC's host file; empty when it names none
  std::string real;        // the same with links resolved
  std::string batchShell;  // runs batch files: COMSPEC's when it is one, else /bin/sh
};

CommandProcessor CommandProcessorOf(const Dos& dos) {
  CommandProcessor processor;
  std::string comspec = dos.getEnv("COMSPEC");
  if (!comspec.empty()) {
    if (std::optional<std::string> resolved = dos.hostProgramPath(comspec)) {
      processor.file = *resolved;
      processor.real = RealPath(*resolved);
    }
  }
  processor.batchShell = (!processor.file.empty() && IsPosixShell(processor.file))
                             ? processor.file
                             : std::string("/bin/sh");
  return processor;
}

// The line of a "/C line" tail, blanks before it allowed; nothing for any
// other tail.
std::optional<std::string> CommandLineOf(std::string_view tail) {
  std::string_view rest = tail;
  while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
  bool commandLine = rest.size() >= 2 && rest[0] == '/' && (rest[1] == 'C' || rest[1] == 'c') &&
                     (rest.size() == 2 || IsBlank(rest[2]));
  if (!commandLine) return std::nullopt;
  return std::string(rest.substr(rest.size() == 2 ? 2 : 3));
}

// The file in which a shell line notes the directory it ends in: a file
// without a name that the line writes as /dev/fd/N, so that nothing is left
// behind however the shell ends.
class DirectoryNote {
 public:
  explicit DirectoryNote(const std::vector<std::string>& environment) : file_(environment) {}

  // Where the shell writes the directory: nowhere when no file could be made.
  std::string target() const { return file_.fd() < 0 ? "/dev/null" : file_.childPath(); }
  // The descriptor the line inherits, when there is one.
  std::vector<int> inherited() const {
    return file_.fd() < 0 ? std::vector<int>{} : std::vector<int>{file_.fd()};
  }

  // Makes the directory that the line ended in the current one, when a drive
  // maps it.
  void adopt(Dos& dos) const {
    std::string directory = file_.contents().substr(0, PATH_MAX);
    while (!directory.empty() && directory.back() == '\n') directory.pop_back();
    if (directory.empty()) return;
    std::string dosForm = dos.dosPath(directory);
    // A directory the child left that is gone again keeps the one before.
    if (!dosForm.empty()) BestEffort(dos.changeDirectory(dosForm));
  }

 private:
  UnnamedTempFile file_;
};

// `sh -c` on a line in host form. The directory is noted on every way out of
// the shell but exec.
std::vector<std::string> ShellLineArgv(const std::string& shellFile, const std::string& hostLine,
                                       const DirectoryNote& note) {
  return {shellFile,
          "-c",
          "zelm_cwd_file=$2; trap 'pwd -P 2>/dev/null >\"$zelm_cwd_file\"' EXIT; eval \"$1\"",
          BaseName(shellFile),
          hostLine,
          note.target()};
}

// No host program can be handed a NUL byte, which only a damaged field
// holds: the run is refused with a problem to show. A DOS program gets one in
// its tail as any other byte.
bool HoldsNul(std::string_view text) {
  return text.find('\0') != std::string_view::npos;
}

ExecResult RefuseNul(std::string& problem) {
  problem = "the command holds a NUL byte: its item or link is damaged";
  return {Error::kBadFormat, 0};
}

// A program with its tail as arguments; a batch file is read by its
// interpreter.
std::vector<std::string> ProgramArgv(const Dos& dos, std::string_view program,
                                     const std::string& file, std::string_view tail,
                                     const std::string& batchShell) {
  std::vector<std::string> argv =
      EndsWithBat(program) ? BatchFileWords(file, batchShell) : std::vector<std::string>{file};
  for (std::string& word : TailArguments(dos, tail)) argv.push_back(std::move(word));
  return argv;
}

}  // namespace

ExecResult ProgramRunner::execute(std::string_view program, std::string_view tail,
                                  LineMeaning meaning) {
  runProblem_.clear();
  std::string file;
  if (Error found = FindRegularFile(dos_, program, file); !Ok(found)) return {found, 0};
  if (IsDosProgramFile(file)) return runDosProgram(file, tail);
  // A batch file is read by the shell and need not be executable.
  if (!EndsWithBat(program) && ::access(file.c_str(), X_OK) != 0) {
    return {Error::kAccessDenied, 0};
  }

  CommandProcessor processor = CommandProcessorOf(dos_);
  bool isComspec = !processor.real.empty() && RealPath(file) == processor.real;
  bool isShell = IsPosixShell(file) || (isComspec && IsPosixShell(processor.file));
  std::optional<std::string> line = CommandLineOf(tail);
  if (line && isShell) return runShellLine(file, *line, meaning, processor.batchShell);
  if (HoldsNul(tail)) return RefuseNul(runProblem_);
  if (line && isComspec) {
    return runHostProgram({file, "/C", HostFormOfDosName(*line)}, childDirectory());
  }
  return runHostProgram(ProgramArgv(dos_, program, file, tail, processor.batchShell),
                        childDirectory());
}

// A line that is one DOS program alone runs as a DOS program does; any other
// runs in the shell, its DOS programs on the PC within it, and the directory
// it ends in becomes the current one.
ExecResult ProgramRunner::runShellLine(const std::string& shellFile, const std::string& line,
                                       LineMeaning meaning, const std::string& batchShell) {
  std::string whyNoPc;
  LinePrograms programs{batchShell, pcForLines(whyNoPc)};
  ShellLine hostLine = meaning == LineMeaning::kHost ? HostLineForShell(dos_, line, programs)
                                                     : DosLineForShell(dos_, line, programs);
  if (hostLine.lone) return runDosProgram(hostLine.loneFile, hostLine.loneTail);
  if (HoldsNul(line)) return RefuseNul(runProblem_);
  if (hostLine.dosPrograms > 0 && programs.pc.empty()) {
    runProblem_ = whyNoPc;
    return {Error::kFileNotFound, 0};
  }
  DirectoryNote note(dos_.hostEnvironment());
  ExecResult run = runHostProgram(ShellLineArgv(shellFile, hostLine.text, note), childDirectory(),
                                  note.inherited());
  note.adopt(dos_);
  return run;
}

std::string ProgramRunner::takeRunProblem() {
  std::string problem = std::move(runProblem_);
  runProblem_.clear();
  return problem;
}

std::string ProgramRunner::childDirectory() const {
  std::optional<std::string> directory = dos_.hostPath(dos_.currentDirectory());
  return directory ? *directory
                   : dos_.driveRoots().at(static_cast<char>('A' + dos_.currentDrive()));
}

ExecResult ProgramRunner::runHostProgram(const std::vector<std::string>& argv,
                                         const std::string& directory,
                                         const std::vector<int>& inherited) {
  if (beforeChild) beforeChild();
  job::Result run = job::RunForegroundJob(argv, dos_.hostEnvironment(), directory, inherited);
  if (afterChild) afterChild();
  if (run.startError != 0) return {ExecError(run.startError), 0};
  return {Error::kOk, run.status};
}

}  // namespace dos
