// Replacing files the user keeps, and the locks around read-modify-write.
//
// The new bytes go to a pending file beside the file itself (beside the
// target of a symbolic link, so that the link stays and the target is what
// changes), which is renamed over it once it is wholly on the medium: after a
// crash at any moment the name holds the whole old file or the whole new one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/dos.hpp"
#include "platform/dos/dos_internal.hpp"
#include "platform/host/cleanup.hpp"
#include "platform/host/host_files.hpp"

namespace dos {

namespace {

// The directory refuses a new file, where the file itself may still be writable.
bool DirectoryRefuses(int error) {
  return error == EACCES || error == EPERM;
}

}  // namespace

Error Dos::lockHostFile(const std::string& hostFile, int& token) {
  token = -1;
  // The name may be given to a new file while this shell waits (another
  // shell renames its rewrite over it): then the new file is locked instead.
  for (int round = 0; round < 100; ++round) {
    struct stat named {};
    if (::stat(hostFile.c_str(), &named) != 0) return Error::kFileNotFound;
    if (!S_ISREG(named.st_mode)) return Error::kAccessDenied;
    auto key = std::make_pair(static_cast<std::uint64_t>(named.st_dev),
                              static_cast<std::uint64_t>(named.st_ino));
    if (auto held = locks_.find(key); held != locks_.end()) {
      ++held->second.holders;
      token = held->second.fd;
      return Error::kOk;
    }
    int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    bool write = true;
    int fd = ::open(hostFile.c_str(), O_RDWR | flags);
    if (fd < 0) {
      // A file this shell cannot write is locked for reading: writers still wait.
      fd = ::open(hostFile.c_str(), O_RDONLY | flags);
      write = false;
    }
    if (fd < 0) return internal::FromErrno(errno, Error::kAccessDenied);
    host_files::Lock(fd, write, true, host_files::LockOn::kWhole);
    struct stat opened {};
    struct stat now {};
    if (::fstat(fd, &opened) == 0 && ::stat(hostFile.c_str(), &now) == 0 &&
        opened.st_dev == now.st_dev && opened.st_ino == now.st_ino) {
      // Kept under the file that is locked, which is not the one first asked
      // about when another shell renamed its rewrite over the name between
      // the two: a nested lock must find it, or it would wait on itself.
      locks_[std::make_pair(static_cast<std::uint64_t>(opened.st_dev),
                            static_cast<std::uint64_t>(opened.st_ino))] = HeldLock{fd, 1};
      token = fd;
      return Error::kOk;
    }
    ::close(fd);
  }
  return Error::kAccessDenied;
}

Error Dos::lockFile(std::string_view path, int& token) {
  token = -1;
  std::optional<std::string> file = hostPath(path);
  if (!file) return Error::kPathNotFound;
  std::string target;
  if (!host_files::TrustedTarget(*file, target)) return Error::kAccessDenied;
  return lockHostFile(target, token);
}

void Dos::unlockFile(int token) {
  for (auto it = locks_.begin(); it != locks_.end(); ++it) {
    if (it->second.fd != token) continue;
    if (--it->second.holders == 0) {
      ::close(it->second.fd);
      locks_.erase(it);
    }
    return;
  }
}

Error Dos::beginReplace(std::string_view path, std::string_view pendingName, Handle& handle) {
  handle = -1;
  if (Error e = consult(FaultOp::kCreate); !Ok(e)) return e;
  Replacement r;
  if (Error e = changePath(path, true, r.target); !Ok(e)) return e;
  struct stat st {};
  if (::lstat(r.target.c_str(), &st) == 0) {
    // Replacing deletes the old file, which DOS refuses for a read-only one.
    if (!S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0 || internal::BeyondDosSize(st)) {
      return Error::kAccessDenied;
    }
    r.hadTarget = true;
    r.sharedByOtherNames = st.st_nlink > 1;
    r.permissions = st.st_mode & 07777;
    r.owner = st.st_uid;
    r.group = st.st_gid;
    if (Error e = lockHostFile(r.target, r.lockToken); !Ok(e)) return e;
  }
  r.pending = host_files::HostDirectoryOf(r.target) + "/" + std::string(pendingName);
  // A pending file another shell is writing is waited for, then cleared.
  // It may hold a password: it goes also when a signal ends the shell, and
  // no signal comes between its making and its registration.
  cleanup::EndingSignalsHeld held;
  int fd = host_files::CreateExclusive(r.pending, true);
  Error error = fd < 0 && errno == EEXIST ? Error::kSharingViolation
                : fd < 0                  ? internal::FromErrno(errno, Error::kAccessDenied)
                                          : Error::kOk;
  if (fd < 0 && DirectoryRefuses(errno) && r.hadTarget) {
    // The directory takes no new file: the file itself is rewritten.
    fd = ::open(r.target.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0) r.pending.clear();
  }
  if (fd < 0) {
    if (r.lockToken >= 0) unlockFile(r.lockToken);
    return error;
  }
  if (!r.pending.empty()) r.cleanupSlot = cleanup::AddFile(r.pending);
  replacements_[fd] = r;
  handle = fd;
  return Error::kOk;
}

Error Dos::commitReplace(Handle handle) {
  auto found = replacements_.find(handle);
  if (found == replacements_.end()) return Error::kInvalidHandle;
  Replacement r = found->second;
  Error result = Error::kOk;
  if (r.pending.empty()) {
    // In place: the file ends where the new bytes end.
    off_t end = ::lseek(handle, 0, SEEK_CUR);
    if (end < 0 || ::ftruncate(handle, end) != 0 || ::fsync(handle) != 0) {
      result = internal::FromErrno(errno, Error::kWriteFault);
    }
    replacements_.erase(found);
    Error injected = consult(FaultOp::kClose);
    if (::close(handle) != 0 && Ok(result)) result = Error::kWriteFault;
    if (Ok(result)) result = injected;
    if (r.lockToken >= 0) unlockFile(r.lockToken);
    return result;
  }
  if (::fsync(handle) != 0 && errno != EINVAL && errno != EROFS) result = Error::kWriteFault;
  if (r.hadTarget) {
    // The file keeps what the user gave it: permission bits, attribute word,
    // and (where this process may) its owner.
    host_files::CopyAttributeWord(r.target, handle);
    if (::geteuid() == 0 && ::fchown(handle, r.owner, r.group) != 0) {
      // Not this process's to give: the new file stays this user's.
    }
  }
  ::fchmod(handle, static_cast<mode_t>(r.permissions));
  if (Ok(result) && !Ok(consult(FaultOp::kClose))) result = Error::kWriteFault;
  replacements_.erase(found);
  // The pending file stays held until its name is gone: let go before the
  // rename, another shell saving under the same pending name would take it
  // for a leftover, clear it and make its own, and this rename would move
  // that shell's bytes. Once in place the file is open to other shells'
  // reads; only the hold against clearing stays until the close.
  host_files::Unlock(handle, host_files::LockOn::kSharing);
  if (Ok(result) && !Ok(consult(FaultOp::kRename))) result = Error::kAccessDenied;
  {
    // Once renamed, the pending name may be another shell's new file: a
    // signal must not remove it in this shell's name.
    cleanup::EndingSignalsHeld held;
    if (Ok(result) && ::rename(r.pending.c_str(), r.target.c_str()) != 0) {
      result = internal::FromErrno(errno, Error::kAccessDenied);
      if (result == Error::kWriteFault) result = Error::kAccessDenied;
    }
    if (!Ok(result)) ::unlink(r.pending.c_str());
    if (r.cleanupSlot >= 0) cleanup::RemoveFile(r.cleanupSlot);
  }
  // The bytes reached the medium with the fsync above; a close that fails now
  // cannot take them back.
  ::close(handle);
  if (Ok(result)) host_files::SyncDirectoryOf(r.target);
  if (r.lockToken >= 0) unlockFile(r.lockToken);
  return result;
}

Error Dos::clearLeftover(std::string_view path) {
  if (Error e = consult(FaultOp::kErase); !Ok(e)) return e;
  std::optional<std::string> file = hostPath(path);
  if (!file) return Error::kPathNotFound;
  return host_files::ClearLeftover(*file) ? Error::kOk : Error::kAccessDenied;
}

bool Dos::replacesWholeFile(Handle handle) const {
  auto found = replacements_.find(handle);
  return found != replacements_.end() && !found->second.pending.empty() &&
         !found->second.sharedByOtherNames;
}

Error Dos::closeAndErase(Handle handle, std::string_view path) {
  std::optional<std::string> file = hostPath(path);
  struct stat held {};
  struct stat named {};
  Error erased = Error::kFileNotFound;
  if (file && ::fstat(handle, &held) == 0 && ::lstat(file->c_str(), &named) == 0 &&
      held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
    erased = !Ok(consult(FaultOp::kErase))  ? Error::kAccessDenied
             : ::unlink(file->c_str()) == 0 ? Error::kOk
                                            : internal::FromErrno(errno, Error::kAccessDenied);
  }
  Error closed = close(handle);
  return Ok(erased) ? closed : erased;
}

void Dos::abandonReplace(Handle handle) {
  auto found = replacements_.find(handle);
  if (found == replacements_.end()) return;
  Replacement r = found->second;
  replacements_.erase(found);
  {
    // Removed while still held, so that no other shell's pending file of the
    // same name can have taken its place.
    cleanup::EndingSignalsHeld held;
    if (!r.pending.empty()) ::unlink(r.pending.c_str());
    if (r.cleanupSlot >= 0) cleanup::RemoveFile(r.cleanupSlot);
  }
  ::close(handle);
  if (r.lockToken >= 0) unlockFile(r.lockToken);
}

}  // namespace dos
