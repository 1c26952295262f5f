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
#include <string_view>
#include <thread>

namespace job {

namespace {

constexpr std::string_view kShellPid = "ZELM_SHELL_PID";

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
  std::string_view text(value);
  int pid = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
  ::unsetenv(name.c_str());
  if (error != std::errc() || end != text.data() + text.size() || pid <= 1) return;
  // A descriptor for the shell process itself: it becomes readable when the
  // shell ends, and no later process with the same id is mistaken for it.
  int shell = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (shell < 0) {
    if (errno == ESRCH) ::kill(::getpid(), SIGHUP);
    return;
  }
  std::thread([shell] {
    // The signal goes to the threads that do the work, and is handled there.
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
    pollfd watched{shell, POLLIN, 0};
    while (::poll(&watched, 1, -1) < 0 && errno == EINTR) {
    }
    ::kill(::getpid(), SIGHUP);
  }).detach();
}

}  // namespace job
