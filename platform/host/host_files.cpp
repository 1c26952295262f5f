#include "platform/host/host_files.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <vector>

namespace host_files {

namespace {

constexpr off_t kSharingByte = off_t{1} << 62;

bool Probe(int fd, off_t start, off_t length) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  if (::fcntl(fd, F_OFD_GETLK, &lock) != 0) return false;
  return lock.l_type != F_UNLCK;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

enum class Leftover : std::uint8_t { kGone, kHeld, kRefused };

// Removes what a name holds when it is a regular file of this user that no
// other process holds. kHeld: someone holds it (after waiting for them, when
// asked, the name is looked at again).
Leftover RemoveLeftover(const std::string& path, bool waitForHolder, bool locklessIsHeld) {
  struct stat named {};
  if (::lstat(path.c_str(), &named) != 0) return Leftover::kGone;
  if (!S_ISREG(named.st_mode) || named.st_uid != ::geteuid()) return Leftover::kRefused;
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno == ENOENT ? Leftover::kGone : Leftover::kRefused;
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !SameFile(opened, named)) {
    ::close(fd);
    return Leftover::kHeld;  // it changed under us: look again
  }
  // Where the file system keeps no locks, nothing tells a leftover from a
  // file another shell holds right now.
  if (locklessIsHeld && !LocksKept(fd)) {
    ::close(fd);
    return Leftover::kRefused;
  }
  // A read lock on every byte: refused while anyone holds any lock on it.
  if (!Lock(fd, false, false, LockOn::kWhole) || !Lock(fd, false, false, LockOn::kHeld)) {
    if (waitForHolder) {
      Lock(fd, false, true, LockOn::kWhole);
      Lock(fd, false, true, LockOn::kHeld);
    }
    ::close(fd);
    return Leftover::kHeld;
  }
  struct stat again {};
  if (::lstat(path.c_str(), &again) == 0 && SameFile(again, opened)) ::unlink(path.c_str());
  ::close(fd);
  return Leftover::kGone;
}

}  // namespace

bool ClearLeftover(const std::string& path) {
  return RemoveLeftover(path, false, true) == Leftover::kGone;
}

bool LocksKept(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_GETLK, &lock) == 0) return true;
  return errno != EINVAL && errno != ENOLCK && errno != EOPNOTSUPP;
}

namespace {

struct flock Range(LockOn on, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = on == LockOn::kWhole ? 0 : kSharingByte;
  lock.l_len = on == LockOn::kWhole ? kSharingByte : on == LockOn::kSharing ? 1 : 2;
  return lock;
}

}  // namespace

void Unlock(int fd, LockOn on) {
  struct flock lock = Range(on, F_UNLCK);
  ::fcntl(fd, F_OFD_SETLK, &lock);
}

bool Lock(int fd, bool write, bool wait, LockOn on) {
  struct flock lock = Range(on, static_cast<short>(write ? F_WRLCK : F_RDLCK));
  int result;
  do {
    result = ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock);
  } while (result != 0 && errno == EINTR);
  // A file system without locks cannot be shared safely, but it is no reason
  // to refuse the file.
  return result == 0 || errno == EINVAL || errno == ENOLCK || errno == EOPNOTSUPP;
}

bool HeldElsewhere(int fd) {
  return Probe(fd, 0, 0);
}

bool DeniedElsewhere(int fd) {
  return Probe(fd, kSharingByte, 1);
}

int CreateExclusive(const std::string& path, bool waitForHolder) {
  // A few rounds: another shell may clear or create the name meanwhile.
  for (int round = 0; round < 50; ++round) {
    Leftover leftover = RemoveLeftover(path, waitForHolder, false);
    if (leftover == Leftover::kRefused || (leftover == Leftover::kHeld && !waitForHolder)) {
      errno = EEXIST;
      return -1;
    }
    if (leftover == Leftover::kHeld) continue;
    int fd =
        ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    // Until the lock is taken another shell may find the file unheld and clear
    // it as a leftover; the name must still be this file once it is held.
    Lock(fd, true, true, LockOn::kHeld);
    struct stat mine {};
    struct stat named {};
    if (::fstat(fd, &mine) == 0 && ::lstat(path.c_str(), &named) == 0 && SameFile(mine, named)) {
      return fd;
    }
    ::close(fd);
  }
  errno = EEXIST;
  return -1;
}

std::string HostDirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string HostBaseName(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

namespace {

// Follows the links from `path`; false at a link not owned by this user or
// root when only those count.
bool FollowLinks(const std::string& path, bool trustedOnly, std::string& target) {
  std::string& at = target;
  at = path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    if (trustedOnly && st.st_uid != ::geteuid() && st.st_uid != 0) return false;
    char buffer[4096];
    ssize_t length = ::readlink(at.c_str(), buffer, sizeof buffer - 1);
    if (length <= 0) return true;
    std::string link(buffer, static_cast<std::size_t>(length));
    std::string next = link[0] == '/' ? link : HostDirectoryOf(at) + "/" + link;
    std::string normal = Normalize(next);
    at = normal.empty() ? next : normal;
  }
  return true;
}

}  // namespace

std::string FinalTarget(const std::string& path) {
  std::string target;
  FollowLinks(path, false, target);
  return target;
}

bool TrustedTarget(const std::string& path, std::string& target) {
  return FollowLinks(path, true, target);
}

bool TrustedPath(const std::string& base, std::string_view below, bool followLast,
                 std::string& target) {
  // The names still to walk, and the link-free directory reached so far.
  std::deque<std::string> names;
  auto addNames = [&names](std::string_view text, bool atFront) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
      std::size_t end = text.find('/', start);
      if (end == std::string_view::npos) end = text.size();
      if (end > start) parts.emplace_back(text.substr(start, end - start));
      start = end + 1;
    }
    names.insert(atFront ? names.begin() : names.end(), parts.begin(), parts.end());
  };
  addNames(below, false);
  std::string at = base.empty() ? std::string("/") : base;
  int hops = 0;
  while (!names.empty()) {
    std::string name = std::move(names.front());
    names.pop_front();
    if (name == ".") continue;
    if (name == "..") {
      at = HostDirectoryOf(at);
      continue;
    }
    // Built by appending: GCC 12 misreads "/" + std::string in optimised builds.
    std::string next = at;
    if (next.empty() || next.back() != '/') next += '/';
    next += name;
    struct stat st {};
    bool last = names.empty();
    if ((last && !followLast) || ::lstat(next.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      at = std::move(next);
      continue;
    }
    if ((st.st_uid != ::geteuid() && st.st_uid != 0) || ++hops > 40) return false;
    char buffer[4096];
    ssize_t length = ::readlink(next.c_str(), buffer, sizeof buffer - 1);
    if (length <= 0) return false;
    std::string_view link(buffer, static_cast<std::size_t>(length));
    if (link[0] == '/') at.assign(1, '/');
    addNames(link, true);
  }
  target = at;
  return true;
}

int OpenWithoutLinks(const std::string& path, int flags) {
  struct open_how how {};
  how.flags = static_cast<std::uint64_t>(flags);
  how.resolve = RESOLVE_NO_SYMLINKS;
  long fd = ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
  if (fd >= 0 || errno != ENOSYS) return static_cast<int>(fd);
  return ::open(path.c_str(), flags | O_NOFOLLOW);
}

std::string Normalize(std::string_view hostPath) {
  if (hostPath.empty() || hostPath[0] != '/') return {};
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start < hostPath.size()) {
    std::size_t end = hostPath.find('/', start);
    if (end == std::string_view::npos) end = hostPath.size();
    std::string_view part = hostPath.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out;
  for (std::string_view part : parts) {
    out += '/';
    out += part;
  }
  return out.empty() ? "/" : out;
}

void SyncDirectoryOf(const std::string& path) {
  int fd = ::open(HostDirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

void CopyAttributeWord(const std::string& from, int to) {
  constexpr const char* kAttributeName = "user.DOSATTRIB";
  char buffer[256];
  ssize_t length = ::getxattr(from.c_str(), kAttributeName, buffer, sizeof buffer);
  if (length >= 0) ::fsetxattr(to, kAttributeName, buffer, static_cast<std::size_t>(length), 0);
}

}  // namespace host_files
