// Load and execute: runs a host program for a DOS program name and command
// tail. A POSIX shell given "/C line" runs the line with its DOS names in host
// form, and the directory the line ends in becomes the shell's current one, as
// a child's CD did under DOS.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/dos.hpp"
#include "platform/dos/dos_emulator.hpp"
#include "platform/dos/dos_host.hpp"
#include "platform/terminal/cleanup.hpp"

namespace dos {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

bool IsDriveLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool StartsWithDrive(std::string_view word) {
  return word.size() >= 2 && IsDriveLetter(word[0]) && word[1] == ':';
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

std::string ShellQuote(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// The tail split at blanks; double quotes group and are removed.
std::vector<std::string> SplitTail(std::string_view tail) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < tail.size()) {
    while (at < tail.size() && IsBlank(tail[at])) ++at;
    if (at >= tail.size()) break;
    std::string word;
    bool quoted = false;
    while (at < tail.size() && (quoted || !IsBlank(tail[at]))) {
      if (tail[at] == '"') {
        quoted = !quoted;
      } else {
        word += tail[at];
      }
      ++at;
    }
    words.push_back(std::move(word));
  }
  return words;
}

// Turns errno into the code that load-and-execute gives.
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
      return host::FromErrno(error, Error::kAccessDenied);
  }
}

// Ignores the terminal's interrupt and quit keys in the shell while a child
// runs, and gives the old handling back.
class IgnoreInterrupts {
 public:
  IgnoreInterrupts() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &oldInterrupt_);
    ::sigaction(SIGQUIT, &ignore, &oldQuit_);
  }
  ~IgnoreInterrupts() {
    ::sigaction(SIGINT, &oldInterrupt_, nullptr);
    ::sigaction(SIGQUIT, &oldQuit_, nullptr);
  }
  IgnoreInterrupts(const IgnoreInterrupts&) = delete;
  IgnoreInterrupts& operator=(const IgnoreInterrupts&) = delete;

 private:
  struct sigaction oldInterrupt_ {};
  struct sigaction oldQuit_ {};
};

struct Spawned {
  Error error = Error::kOk;
  int status = 0;
};

// Runs a host program in `directory` and waits for it. An exec failure comes
// back through a pipe that closes on exec.
Spawned SpawnAndWait(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                     const std::string& directory) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  // A file without a "#!" line or a binary format is run by /bin/sh, as the
  // host's shells do.
  std::string shellPath = "/bin/sh";
  std::vector<char*> shellArgs{shellPath.data()};
  for (std::size_t i = 0; i + 1 < args.size(); ++i) shellArgs.push_back(args[i]);
  shellArgs.push_back(nullptr);

  int errorPipe[2];
  if (::pipe2(errorPipe, O_CLOEXEC) != 0) return {Error::kTooManyOpenFiles, 0};
  IgnoreInterrupts ignore;
  // SIGTERM and SIGHUP, which the shell passes on to its child, wait from the
  // fork until the child is known to the cleanup, and again from its end
  // until it is forgotten: they never go to an id that is not the child's.
  sigset_t ending, before;
  sigemptyset(&ending);
  sigaddset(&ending, SIGTERM);
  sigaddset(&ending, SIGHUP);
  ::pthread_sigmask(SIG_BLOCK, &ending, &before);
  pid_t pid = ::fork();
  if (pid < 0) {
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ::close(errorPipe[0]);
    ::close(errorPipe[1]);
    return {Error::kNotEnoughMemory, 0};
  }
  if (pid == 0) {
    // Ignored signals stay ignored across exec; the child gets them back.
    for (int signal : {SIGINT, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD, SIGHUP,
                       SIGTERM, SIGALRM, SIGUSR1, SIGUSR2, SIGWINCH}) {
      ::signal(signal, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    int failure = 0;
    if (::chdir(directory.c_str()) != 0) {
      failure = errno;
    } else {
      ::execve(args[0], args.data(), envp.data());
      failure = errno;
      if (failure == ENOEXEC) {
        ::execve(shellArgs[0], shellArgs.data(), envp.data());
        failure = ENOEXEC;
      }
    }
    [[maybe_unused]] ssize_t written = ::write(errorPipe[1], &failure, sizeof failure);
    ::_exit(127);
  }
  cleanup::SetChild(pid);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ::close(errorPipe[1]);
  int failure = 0;
  ssize_t got;
  do {
    got = ::read(errorPipe[0], &failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  ::close(errorPipe[0]);
  // Waited for without reaping, so the id stays the child's until forgotten.
  siginfo_t ended{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  ::pthread_sigmask(SIG_BLOCK, &ending, nullptr);
  cleanup::SetChild(0);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (got == static_cast<ssize_t>(sizeof failure)) return {ExecError(failure), 0};
  if (WIFEXITED(status)) return {Error::kOk, WEXITSTATUS(status)};
  if (WIFSIGNALED(status)) return {Error::kOk, 128 + WTERMSIG(status)};
  return {Error::kOk, status};
}

bool IsLinePunctuation(char c) {
  return c == ';' || c == '|' || c == '&' || c == '<' || c == '>' || c == '(' || c == ')';
}

// A DOS name for the host shell, quoted. Wildcards in the last name stay
// open to the shell's pattern matching, with letters of either case.
std::string HostWord(const Dos& dos, std::string_view word) {
  std::size_t split = word.find_last_of("\\/:");
  std::string_view last = word.substr(split + 1);
  if (last.find_first_of("*?") == std::string_view::npos) {
    std::optional<std::string> path = dos.hostPath(word);
    return path ? ShellQuote(*path) : std::string(word);
  }
  std::optional<std::string> directory = dos.hostPath(word.substr(0, split + 1));
  if (!directory || last.find_first_of("'\"[]$`") != std::string_view::npos) {
    return std::string(word);
  }
  std::string pattern;
  if (last == "*.*") last = "*";  // every name, with or without a dot, as in DOS
  for (char c : last) {
    char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (upper != lower) {
      pattern += std::string("[") + lower + upper + "]";
    } else {
      pattern += c;
    }
  }
  return ShellQuote(host::Join(*directory, "")) + pattern;
}

bool HasDosProgramExtension(std::string_view name) {
  if (name.size() < 4) return false;
  std::string_view ext = name.substr(name.size() - 4);
  return host::EqualNoCase(ext, ".EXE") || host::EqualNoCase(ext, ".COM") ||
         host::EqualNoCase(ext, ".BAT");
}

// The command word as the DOS command processor reads it: the program name
// ends at a switch character, and a name with a DOS path or a program
// extension is looked for in the current directory and then along PATH. Other
// words (host commands, shell built-ins) are left to the host shell.
bool CommandWord(const Dos& dos, std::string_view word, const std::string& batchShell,
                 std::string& replaced) {
  if (word.empty() || word[0] == '/') return false;
  std::size_t slash = word.find('/');
  std::string_view program = word.substr(0, slash);
  std::string_view switches = slash == std::string_view::npos ? "" : word.substr(slash);
  bool hasPath = program.find_first_of(":\\") != std::string_view::npos;
  if (!hasPath && !HasDosProgramExtension(program)) return false;
  std::vector<std::string> candidates{std::string(program)};
  if (!hasPath) {
    std::string path = dos.getEnv("PATH");
    std::size_t start = 0;
    while (start < path.size()) {
      std::size_t end = path.find(';', start);
      if (end == std::string::npos) end = path.size();
      std::string entry = path.substr(start, end - start);
      if (!entry.empty()) {
        if (entry.back() != '\\' && entry.back() != ':') entry += '\\';
        candidates.push_back(entry + std::string(program));
      }
      start = end + 1;
    }
  }
  for (const std::string& candidate : candidates) {
    std::optional<std::string> file = dos.hostProgramPath(candidate);
    struct stat st {};
    if (!file || ::stat(file->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    replaced =
        EndsWithBat(program) ? ShellQuote(batchShell) + " " + ShellQuote(*file) : ShellQuote(*file);
    if (!switches.empty()) replaced += " " + std::string(switches);
    return true;
  }
  return false;
}

// A command line for the host shell: every word that starts with a drive
// letter and a colon becomes its host path, quoted; a batch file in command
// position is handed to the batch shell. Words in quotes stay as typed.
std::string TranslateLine(const Dos& dos, std::string_view line, const std::string& batchShell) {
  std::string out;
  bool commandPosition = true;
  std::size_t at = 0;
  while (at < line.size()) {
    char c = line[at];
    if (IsBlank(c) || IsLinePunctuation(c)) {
      if (c == ';' || c == '|' || c == '&' || c == '(' || c == ')') commandPosition = true;
      out += c;
      ++at;
      continue;
    }
    std::size_t start = at;
    while (at < line.size() && !IsBlank(line[at]) && !IsLinePunctuation(line[at])) ++at;
    std::string_view word = line.substr(start, at - start);
    std::string replaced(word);
    if (commandPosition && CommandWord(dos, word, batchShell, replaced)) {
      // The command word became its host program.
    } else if (StartsWithDrive(word)) {
      replaced = HostWord(dos, word);
    }
    out += replaced;
    commandPosition = false;
  }
  return out;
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
  if (!dosForm.empty()) dos.changeDirectory(dosForm);
}

}  // namespace

ExecResult Dos::execute(std::string_view program, std::string_view tail) {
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
  if (isShell && commandLine) {
    std::string tmpl = "/tmp/zelmcwd-XXXXXX";
    if (const char* tmpdir = ::getenv("TMPDIR"); tmpdir && *tmpdir == '/') {
      tmpl = std::string(tmpdir) + "/zelmcwd-XXXXXX";
    }
    int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd >= 0) {
      ::close(fd);
      cwdFile = tmpl;
    }
    // The directory is noted on every way out of the shell but exec.
    argv = {*file,
            "-c",
            "zelm_cwd_file=$2; trap 'pwd -P >\"$zelm_cwd_file\" 2>/dev/null' EXIT; eval \"$1\"",
            BaseName(*file),
            TranslateLine(*this, line, batchShell),
            cwdFile.empty() ? "/dev/null" : cwdFile};
  } else if (isComspec && commandLine) {
    argv = {*file, "/C", line};
  } else {
    argv = EndsWithBat(program) ? std::vector<std::string>{batchShell, *file}
                                : std::vector<std::string>{*file};
    for (std::string& word : SplitTail(tail)) {
      if (StartsWithDrive(word)) {
        if (std::optional<std::string> path = hostPath(word)) word = *path;
      }
      argv.push_back(std::move(word));
    }
  }

  std::optional<std::string> directory = hostPath(currentDirectory());
  std::string workingDirectory = directory ? *directory : drives_.at(currentDrive_);

  if (beforeChild) beforeChild();
  Spawned run = SpawnAndWait(argv, hostEnvironment_, workingDirectory);
  if (afterChild) afterChild();

  if (!cwdFile.empty()) {
    AdoptDirectory(*this, cwdFile);
    ::unlink(cwdFile.c_str());
  }
  return {run.error, run.status};
}

ExecResult Dos::runHostProgram(const std::vector<std::string>& argv, const std::string& directory) {
  if (beforeChild) beforeChild();
  Spawned run = SpawnAndWait(argv, hostEnvironment_, directory);
  if (afterChild) afterChild();
  return {run.error, run.status};
}

}  // namespace dos
