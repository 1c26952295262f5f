// Mounts the tests' file system without locks (tests/support/nolock_fs.cpp)
// over a directory, serving the files of a backing directory, for as long as
// the object lives.
#pragma once

#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

class LocklessMount {
 public:
  LocklessMount() = default;
  LocklessMount(const LocklessMount&) = delete;
  LocklessMount& operator=(const LocklessMount&) = delete;
  ~LocklessMount() { unmount(); }

  // Why it cannot be mounted here, or empty once `point` serves `backing`.
  std::string mount(const std::string& backing, const std::string& point) {
#ifndef ZELM_NOLOCK_FS
    (void)backing;
    (void)point;
    return "needs libfuse3-dev (tools/deps.sh installs it)";
#else
    if (::geteuid() != 0 || ::access("/dev/fuse", R_OK | W_OK) != 0) {
      return "needs root and /dev/fuse to mount a file system";
    }
    struct stat before {};
    if (::stat(point.c_str(), &before) != 0) return "no mount point";
    server_ = ::fork();
    if (server_ < 0) return "cannot start the file system";
    if (server_ == 0) {
      ::execl(ZELM_NOLOCK_FS, ZELM_NOLOCK_FS, backing.c_str(), point.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    point_ = point;
    // Mounted once the directory is on a device of its own.
    for (int i = 0; i < 1000 && !mounted_; ++i) {
      struct stat now {};
      mounted_ = ::stat(point.c_str(), &now) == 0 && now.st_dev != before.st_dev;
      if (!mounted_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return mounted_ ? "" : "the file system without locks could not be mounted here";
#endif
  }

  void unmount() {
    if (mounted_) ::umount2(point_.c_str(), MNT_DETACH);
    if (server_ > 0) {
      // Also a file left open on the detached mount by a failed test must not
      // keep the server, and with it the test, waiting.
      ::kill(server_, SIGTERM);
      ::waitpid(server_, nullptr, 0);
    }
    mounted_ = false;
    server_ = -1;
  }

 private:
  std::string point_;
  pid_t server_ = -1;
  bool mounted_ = false;
};
