// Whether a process waits for a lock on a file: the kernel lists each waiter
// in /proc/locks, marked "->", so a test can see a wait happen instead of
// guessing at it with a sleep.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace testsupport {

// Whether a process waits for a lock on the file `path` names.
inline bool LockWaiterOn(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  // Built by appending: GCC 12 misreads ":" + std::string&& in optimised builds.
  std::string inode(1, ':');
  inode += std::to_string(st.st_ino);
  inode += ' ';
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    if (line.find(" -> ") != std::string::npos && line.find(inode) != std::string::npos) {
      return true;
    }
  }
  return false;
}

// Waits up to 5 seconds for a waiter on `path`; false also as soon as
// `gaveUp` says the would-be waiter has finished without waiting.
inline bool WaitForLockWaiter(const std::string& path,
                              const std::function<bool()>& gaveUp = nullptr) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!LockWaiterOn(path)) {
    if (std::chrono::steady_clock::now() >= end || (gaveUp && gaveUp())) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace testsupport
