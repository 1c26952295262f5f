// Load and execute: runs a host program for a DOS program name and command
// tail. A POSIX shell given "/C line" runs the line with its DOS names in host
// form, and the directory the line ends in becomes the shell's current one, as
// a child's CD did under DOS.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/command_line.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/dos_emulator.hpp"
#include "platform/dos/dos_host.hpp"
#include "platform/dos/foreground_job.hpp"
#include "platform/terminal/cleanup.hpp"

namespace dos {

namespace {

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
  return name.size() >= 4 && host::EqualNoCase(name.substr(name.size() - 4), ".BAT");
}

// Makes the directory that a command line ended in the current one, when a
// drive maps it.
void AdoptDirectory(Dos& dos, const std::string& noteFile) {
  int fd = ::open(noteFile.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  char buffer[PATH_MAX + 2];
  ssize_t got = ::read(fd, buffer, sizeof buffer - 1);
  ::close(fd);
  if (got <= 0) return;
  std::string directory(buffer, static_cast<std::size_t>(got));
  while (!directory.empty() && directory.back() == '\n') directory.pop_back();
  std::string dosForm = dos.dosPath(directory);
  // A directory the child left that is gone again keeps the one before.
  if (!dosForm.empty()) BestEffort(dos.changeDirectory(dosForm));
}

}  // namespace

ExecResult Dos::execute(std::string_view program, std::string_view tail, LineMeaning meaning) {
  runProblem_.clear();
  if (program.empty()) return {Error::kFileNotFound, 0};
  std::optional<std::string> file = hostProgramPath(program);
  if (!file) return {Error::kFileNotFound, 0};
  struct stat st {};
  if (::stat(file->c_str(), &st) != 0) return {ExecError(errno), 0};
  if (!S_ISREG(st.st_mode)) return {Error::kAccessDenied, 0};
  if (IsDosProgramFile(*file)) return runDosProgram(*file, tail);
  // A batch file is read by the shell and need not be executable.
  if (!EndsWithBat(program) && ::access(file->c_str(), X_OK) != 0) {
    return {Error::kAccessDenied, 0};
  }

  // The command processor: COMSPEC's host file, or a POSIX shell by name.
  // It is compared with links resolved, but run by its own name, as a
  // multi-call binary behind a link goes by the name it is called with.
  std::string comspecFile;
  std::string comspecReal;
  std::string comspec = getEnv("COMSPEC");
  if (!comspec.empty()) {
    if (std::optional<std::string> resolved = hostProgramPath(comspec)) {
      comspecFile = *resolved;
      comspecReal = RealPath(*resolved);
    }
  }
  auto isPosixShell = [](const std::string& path) {
    std::string name = BaseName(path);
    return name == "sh" || name == "bash" || name == "dash" || name == "zsh" || name == "ksh";
  };
  bool isComspec = !comspecReal.empty() && RealPath(*file) == comspecReal;
  bool isShell = isPosixShell(*file) || (isComspec && isPosixShell(comspecFile));
  // The shell that runs batch files: COMSPEC's when it is one, else /bin/sh.
  std::string batchShell =
      (!comspecFile.empty() && isPosixShell(comspecFile)) ? comspecFile : std::string("/bin/sh");

  std::string_view rest = tail;
  while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
  bool commandLine = rest.size() >= 2 && rest[0] == '/' && (rest[1] == 'C' || rest[1] == 'c') &&
                     (rest.size() == 2 || IsBlank(rest[2]));
  std::string line = commandLine ? std::string(rest.substr(rest.size() == 2 ? 2 : 3)) : "";

  std::string dosProgram;
  std::string dosTail;
  if (isShell && commandLine && dosProgramOfLine(line, dosProgram, dosTail)) {
    return runDosProgram(dosProgram, dosTail);
  }

  std::vector<std::string> argv;
  std::string cwdFile;
  int cwdFileSlot = -1;
  if (isShell && commandLine) {
    std::string tmpl = "/tmp/zelmcwd-XXXXXX";
    if (const char* tmpdir = ::getenv("TMPDIR"); tmpdir && *tmpdir == '/') {
      tmpl = std::string(tmpdir) + "/zelmcwd-XXXXXX";
    }
    // Held while the file is made and registered, so a signal that ends
    // the shell in between cannot leave it behind.
    sigset_t ending, before;
    sigemptyset(&ending);
    for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) sigaddset(&ending, signal);
    ::pthread_sigmask(SIG_BLOCK, &ending, &before);
    int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd >= 0) {
      ::close(fd);
      cwdFile = tmpl;
    }
    cwdFileSlot = cleanup::AddFile(cwdFile);
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    // The directory is noted on every way out of the shell but exec.
    argv = {*file,
            "-c",
            "zelm_cwd_file=$2; trap 'pwd -P >\"$zelm_cwd_file\" 2>/dev/null' EXIT; eval \"$1\"",
            BaseName(*file),
            meaning == LineMeaning::kHost ? HostLineForShell(*this, line, batchShell)
                                          : DosLineForShell(*this, line, batchShell),
            cwdFile.empty() ? "/dev/null" : cwdFile};
  } else if (isComspec && commandLine) {
    argv = {*file, "/C", line};
  } else {
    argv = EndsWithBat(program) ? std::vector<std::string>{batchShell, *file}
                                : std::vector<std::string>{*file};
    for (std::string& word : TailArguments(*this, tail)) argv.push_back(std::move(word));
  }

  std::optional<std::string> directory = hostPath(currentDirectory());
  std::string workingDirectory = directory ? *directory : drives_.at(currentDrive_);

  if (beforeChild) beforeChild();
  ExecResult run = RunForegroundJob(argv, hostEnvironment_, workingDirectory);
  if (afterChild) afterChild();

  if (!cwdFile.empty()) {
    AdoptDirectory(*this, cwdFile);
    ::unlink(cwdFile.c_str());
    cleanup::RemoveFile(cwdFileSlot);
  }
  return run;
}

ExecResult Dos::runHostProgram(const std::vector<std::string>& argv, const std::string& directory) {
  if (beforeChild) beforeChild();
  ExecResult run = RunForegroundJob(argv, hostEnvironment_, directory);
  if (afterChild) afterChild();
  return run;
}

}  // namespace dos
