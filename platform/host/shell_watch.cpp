#include "platform/host/shell_watch.hpp"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <string_view>

namespace job {

namespace {

constexpr std::string_view kShellPid = "ZELM_SHELL_PID";

// Waits on the shell's pidfd, handed over as the thread's argument.
void* WatchShell(void* descriptor) {
  pollfd watched{static_cast<int>(reinterpret_cast<std::intptr_t>(descriptor)), POLLIN, 0};
  while (::poll(&watched, 1, -1) < 0 && errno == EINTR) {
  }
  ::kill(::getpid(), SIGHUP);
  return nullptr;
}

}  // namespace

std::vector<std::string> WithShellToWatch(std::vector<std::string> env) {
  std::string prefix = std::string(kShellPid) + "=";
  std::erase_if(env, [&](const std::string& entry) { return entry.rfind(prefix, 0) == 0; });
  env.push_back(prefix + std::to_string(::getpid()));
  return env;
}

void EndWithTheShell() {
  std::string name(kShellPid);
  const char* value = ::getenv(name.c_str());
  if (value == nullptr) return;
  std::string text(value);
  ::unsetenv(name.c_str());
  int pid = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
  if (error != std::errc() || end != text.data() + text.size() || pid <= 1) return;
  // A descriptor for the shell process itself: it becomes readable when the
  // shell ends, and from now on no other process with the same id can be
  // taken for it.
  int shell = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (shell < 0) {
    if (errno == ESRCH) ::kill(::getpid(), SIGHUP);
    return;
  }
  // The watching thread starts with every signal held: the SIGHUP goes to
  // the threads that do the work, and is handled there.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, &before);
  pthread_t watcher;
  if (::pthread_create(&watcher, nullptr, WatchShell,
                       reinterpret_cast<void*>(static_cast<std::intptr_t>(shell))) == 0) {
    ::pthread_detach(watcher);
  } else {
    ::close(shell);
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace job
