#include "platform/host/foreground_job.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host/cleanup.hpp"
#include "platform/host/shell_watch.hpp"

namespace job {

namespace {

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

// The terminal whose foreground group the shell is in, or -1: only then has
// the shell a terminal to hand over (not when it runs without one, or as a
// background job).
int ForegroundTerminal() {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::isatty(fd) && ::tcgetpgrp(fd) == ::getpgrp()) return fd;
  }
  return -1;
}

// Makes `group` the terminal's foreground group. SIGTTOU, which a process
// outside the foreground group would get for this, is held meanwhile.
void GiveTerminal(int tty, pid_t group) {
  if (tty < 0) return;
  sigset_t ttou, before;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  ::pthread_sigmask(SIG_BLOCK, &ttou, &before);
  ::tcsetpgrp(tty, group);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

// Whether the terminal's signal keys (Ctrl+C, Ctrl+\, Ctrl+Z) are on.
bool SignalKeysOn(int tty) {
  termios t{};
  return tty >= 0 && ::tcgetattr(tty, &t) == 0 && (t.c_lflag & ISIG) != 0;
}

// Turns the signal keys on or off. The console hands the terminal over with
// them off and the child turns them on once it is the foreground; they are
// set back as found before the shell takes the terminal back, so that they
// only ever reach the child's group.
void SetSignalKeys(int tty, bool on) {
  termios t{};
  if (tty < 0 || ::tcgetattr(tty, &t) != 0) return;
  if (((t.c_lflag & ISIG) != 0) == on) return;
  if (on) {
    t.c_lflag |= ISIG;
  } else {
    t.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  }
  // Also from outside the foreground group, without being stopped for it.
  sigset_t ttou, before;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  ::pthread_sigmask(SIG_BLOCK, &ttou, &before);
  ::tcsetattr(tty, TCSANOW, &t);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

// The job stopped: the shell takes the terminal and stops too, so that the
// user's job-control shell sees the stop. A shell that nobody can continue
// (an orphaned process group) is not stopped by the system, and the job then
// simply goes on.
void StopWithJob(int tty, pid_t job, bool keysAsFound) {
  SetSignalKeys(tty, keysAsFound);
  GiveTerminal(tty, ::getpgrp());
  struct sigaction stop {};
  struct sigaction mine {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  ::sigaction(SIGTSTP, &stop, &mine);
  ::raise(SIGTSTP);
  ::sigaction(SIGTSTP, &mine, nullptr);
  int again = ForegroundTerminal();
  GiveTerminal(again, job);
  SetSignalKeys(again, true);
  ::kill(-job, SIGCONT);
}

// What the steps of one job share: the terminal handed over, its signal
// keys as the shell found them, the child, and the signals held around the
// moments when the child's id is not yet, or no longer, the cleanup's.
struct Job {
  int tty = -1;
  bool keysAsFound = false;
  pid_t pid = -1;
  sigset_t held{};
  sigset_t before{};
};

// Child set-up: forks the child into a process group of its own, the
// terminal's foreground, with the default signal handling, in `directory`,
// and execs argv there. Gives 0 once the program runs, or the host error
// that kept it from starting; job.pid is the child's, or -1 when there is
// none to wait for.
int StartChild(Job& job, const std::vector<std::string>& argv, const std::vector<std::string>& env,
               const std::string& directory, const std::vector<int>& inherited) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> childEnv = WithShellToWatch(WithWorkingDirectory(env, directory));
  std::vector<char*> envp;
  for (const std::string& e : childEnv) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  // A file without a "#!" line or a binary format is run by /bin/sh, as the
  // host's shells do.
  std::string shellPath = "/bin/sh";
  std::vector<char*> shellArgs{shellPath.data()};
  for (std::size_t i = 0; i + 1 < args.size(); ++i) shellArgs.push_back(args[i]);
  shellArgs.push_back(nullptr);

  int errorPipe[2];
  if (::pipe2(errorPipe, O_CLOEXEC) != 0) return errno;
  pid_t shell = ::getpid();
  job.tty = ForegroundTerminal();
  job.keysAsFound = SignalKeysOn(job.tty);
  // SIGTERM, SIGHUP and SIGTSTP, which the shell passes on to its child's
  // group, wait from the fork until the child is known to the cleanup, and
  // again from its end until it is forgotten: they never go to an id that is
  // not the child's. SIGTTOU stays held in the child until it has the terminal.
  sigemptyset(&job.held);
  for (int signal : {SIGTERM, SIGHUP, SIGTSTP, SIGTTOU}) sigaddset(&job.held, signal);
  ::pthread_sigmask(SIG_BLOCK, &job.held, &job.before);
  pid_t pid = ::fork();
  if (pid < 0) {
    int error = errno;
    ::pthread_sigmask(SIG_SETMASK, &job.before, nullptr);
    ::close(errorPipe[0]);
    ::close(errorPipe[1]);
    return error;
  }
  if (pid == 0) {
    // Both sides make the group and hand it the terminal, so that the
    // program never reads the terminal before it is the foreground.
    ::setpgid(0, 0);
    if (job.tty >= 0) ::tcsetpgrp(job.tty, ::getpid());
    SetSignalKeys(job.tty, true);
    // Ignored signals stay ignored across exec; the child gets them back.
    for (int signal : {SIGINT, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD, SIGHUP,
                       SIGTERM, SIGALRM, SIGUSR1, SIGUSR2, SIGWINCH}) {
      ::signal(signal, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // The shell's end, however it comes, ends the child: a shell that is
    // already gone (the child's parent is another) ends it here.
    ::prctl(PR_SET_PDEATHSIG, SIGHUP);
    if (::getppid() != shell) ::raise(SIGHUP);
    for (int fd : inherited) ::fcntl(fd, F_SETFD, 0);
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
  job.pid = pid;
  ::setpgid(pid, pid);
  GiveTerminal(job.tty, pid);
  cleanup::SetChild(pid);
  ::pthread_sigmask(SIG_SETMASK, &job.before, nullptr);
  ::close(errorPipe[1]);
  int failure = 0;
  ssize_t got;
  do {
    got = ::read(errorPipe[0], &failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  ::close(errorPipe[0]);
  return got == static_cast<ssize_t>(sizeof failure) ? failure : 0;
}

// The wait-and-stop loop: waits for the child's end without reaping it, so
// that its id stays the child's until it is forgotten, and stops the shell
// with the job whenever the job stops.
void WaitForEnd(const Job& job) {
  for (;;) {
    siginfo_t event{};
    if (::waitid(P_PID, static_cast<id_t>(job.pid), &event, WEXITED | WSTOPPED | WNOWAIT) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (event.si_code != CLD_STOPPED) return;
    siginfo_t taken{};
    ::waitid(P_PID, static_cast<id_t>(job.pid), &taken, WSTOPPED | WNOHANG);
    StopWithJob(job.tty, job.pid, job.keysAsFound);
  }
}

// The hand-back: the cleanup forgets the child, the terminal and its signal
// keys are the shell's again as found, and the child is reaped. Gives its
// exit code, or 128 + the signal that ended it.
int HandBack(const Job& job) {
  ::pthread_sigmask(SIG_BLOCK, &job.held, nullptr);
  cleanup::SetChild(0);
  SetSignalKeys(job.tty, job.keysAsFound);
  GiveTerminal(job.tty, ::getpgrp());
  ::pthread_sigmask(SIG_SETMASK, &job.before, nullptr);
  int status = 0;
  while (::waitpid(job.pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return status;
}

}  // namespace

std::vector<std::string> WithWorkingDirectory(std::vector<std::string> env,
                                              const std::string& directory) {
  std::erase_if(env, [](const std::string& entry) { return entry.rfind("PWD=", 0) == 0; });
  env.push_back("PWD=" + directory);
  return env;
}

Result RunForegroundJob(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                        const std::string& directory, const std::vector<int>& inherited) {
  if (argv.empty()) return {ENOENT, 0};
  IgnoreInterrupts ignore;
  Job job;
  int startError = StartChild(job, argv, env, directory, inherited);
  if (job.pid < 0) return {startError, 0};
  WaitForEnd(job);
  int status = HandBack(job);
  return {startError, startError == 0 ? status : 0};
}

}  // namespace job
