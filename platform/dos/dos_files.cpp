// Files by handle, attributes, erase and rename over host files.
//
// Read-only is the owner-write permission bit. Hidden, system and archive are
// kept in the extended attribute user.DOSATTRIB as "0x" and hex digits; a file
// without it has archive set. The DOS rules about read-only files are enforced
// here, so that they hold also for a process with the rights to ignore them.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/dos/dos.hpp"
#include "platform/dos/dos_internal.hpp"
#include "platform/host/cleanup.hpp"
#include "platform/host/host_files.hpp"

namespace dos {

namespace {

constexpr const char* kAttributeName = "user.DOSATTRIB";
constexpr std::uint8_t kKeptInXattr = attr::kHidden | attr::kSystem | attr::kArchive;

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

std::uint32_t Little(std::string_view bytes, std::size_t at, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < width; ++i) {
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  }
  return value;
}

std::size_t AlignUp(std::size_t offset, std::size_t to) {
  return (offset + to - 1) / to * to;
}

// The binary form: a NUL-terminated text, then (aligned) the 16-bit version and
// the 16-bit union level, then (aligned to 4) the version's info record. Every
// version except 1 and 0xFFFF starts its record with a flags word before the
// attribute word; from version 3 on, the flags say whether the word is valid.
std::optional<std::uint8_t> ParseBinaryDosAttrib(std::string_view blob) {
  std::size_t nul = blob.find('\0');
  if (nul == std::string_view::npos) return std::nullopt;
  std::size_t at = AlignUp(nul + 1, 2);
  if (at + 4 > blob.size()) return std::nullopt;
  std::uint32_t version = Little(blob, at, 2);
  at = AlignUp(at + 4, 4);
  constexpr std::uint32_t kAttributeValid = 0x1;
  std::uint32_t flags = kAttributeValid;
  switch (version) {
    case 1:
    case 0xFFFF:
      break;
    case 2:
    case 3:
    case 4:
    case 5:
      if (at + 4 > blob.size()) return std::nullopt;
      if (version >= 3) flags = Little(blob, at, 4);
      at += 4;
      break;
    default:
      return std::nullopt;
  }
  if (at + 4 > blob.size() || (flags & kAttributeValid) == 0) return std::nullopt;
  return static_cast<std::uint8_t>(Little(blob, at, 4) & 0xFF);
}

std::optional<std::uint8_t> ReadXattr(const std::string& path) {
  char buffer[256];
  ssize_t length = ::getxattr(path.c_str(), kAttributeName, buffer, sizeof buffer);
  if (length < 0) return std::nullopt;
  return internal::ParseDosAttrib(std::string_view(buffer, static_cast<std::size_t>(length)));
}

bool WriteXattr(const std::string& path, std::uint8_t attributes) {
  char text[8];
  int length = std::snprintf(text, sizeof text, "0x%x", attributes);
  return ::setxattr(path.c_str(), kAttributeName, text, static_cast<std::size_t>(length), 0) == 0;
}

bool IsReadOnly(const struct stat& st) {
  return (st.st_mode & S_IWUSR) == 0;
}

// A handle that exists but was not opened for this direction is refused as
// DOS refuses it; an unknown one is invalid.
Error HandleError(int handle, int error, Error otherwise) {
  if (error == EBADF) {
    return ::fcntl(handle, F_GETFD) == -1 ? Error::kInvalidHandle : Error::kAccessDenied;
  }
  return internal::FromErrno(error, otherwise);
}

Error PathError(int error) {
  return error == ENOENT ? Error::kFileNotFound : internal::FromErrno(error, Error::kAccessDenied);
}

// Applies read-only and the attribute word to an existing regular file.
Error ApplyAttributes(const std::string& path, const struct stat& st, std::uint8_t attributes) {
  mode_t mode = st.st_mode & 07777;
  mode_t wanted = (attributes & attr::kReadOnly) ? (mode & ~S_IWUSR) : (mode | S_IWUSR);
  std::uint8_t word = attributes & kKeptInXattr;
  std::optional<std::uint8_t> stored = ReadXattr(path);
  bool storedIsDefault = !stored || (*stored & kKeptInXattr) == attr::kArchive;
  Error result = Error::kOk;
  if (!(storedIsDefault && word == attr::kArchive)) {
    // The host asks write permission for changing a user attribute.
    if ((mode & S_IWUSR) == 0) {
      if (::chmod(path.c_str(), mode | S_IWUSR) != 0) {
        return internal::FromErrno(errno, Error::kAccessDenied);
      }
      mode |= S_IWUSR;
    }
    // Without extended attributes only hidden and system are lost; a missing
    // archive bit has no place to go and is not worth a failure.
    if (!WriteXattr(path, word) && (word & (attr::kHidden | attr::kSystem)) != 0) {
      result = Error::kAccessDenied;
    }
  }
  if (wanted != mode && ::chmod(path.c_str(), wanted) != 0) {
    return internal::FromErrno(errno, Error::kAccessDenied);
  }
  return result;
}

}  // namespace

std::optional<std::uint8_t> internal::ParseDosAttrib(std::string_view value) {
  if (value.size() >= 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X')) {
    std::uint32_t word = 0;
    std::size_t i = 2;
    for (; i < value.size() && IsHexDigit(value[i]) && i < 10; ++i) {
      word = word * 16 + static_cast<std::uint32_t>(HexValue(value[i]));
    }
    if (i == 2) return std::nullopt;
    return static_cast<std::uint8_t>(word & 0xFF);
  }
  return ParseBinaryDosAttrib(value);
}

std::uint8_t internal::ReadAttributes(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  std::optional<std::uint8_t> stored = ReadXattr(path);
  std::uint8_t kept = stored ? (*stored & kKeptInXattr) : attr::kArchive;
  if (S_ISDIR(st.st_mode)) return attr::kDirectory | (kept & (attr::kHidden | attr::kSystem));
  return kept | (IsReadOnly(st) ? attr::kReadOnly : 0);
}

Error Dos::getAttributes(std::string_view path, std::uint8_t& attributes) const {
  attributes = 0;
  // Through the program mapping, so that a host program is found as NAME.EXE.
  std::optional<std::string> file = hostProgramPath(path);
  if (!file) return Error::kPathNotFound;
  struct stat st {};
  if (::stat(file->c_str(), &st) != 0) return PathError(errno);
  attributes = internal::ReadAttributes(*file);
  return Error::kOk;
}

Error Dos::setAttributes(std::string_view path, std::uint8_t attributes) {
  if (Error e = consult(FaultOp::kSetAttributes); !Ok(e)) return e;
  std::optional<std::string> file = hostPath(path);
  if (!file) return Error::kPathNotFound;
  struct stat st {};
  if (::stat(file->c_str(), &st) != 0) return PathError(errno);
  if (attributes & attr::kVolume) return Error::kAccessDenied;
  std::string target;
  if (Error e = changePathOf(path, *file, true, target); !Ok(e)) return e;
  if (S_ISDIR(st.st_mode)) {
    // A directory keeps its permissions; only hidden and system apply to it.
    std::uint8_t word = attributes & (attr::kHidden | attr::kSystem);
    if (word == 0 && !ReadXattr(target)) return Error::kOk;
    if (WriteXattr(target, word)) return Error::kOk;
    return word == 0 ? Error::kOk : Error::kAccessDenied;
  }
  if (attributes & attr::kDirectory) return Error::kAccessDenied;
  return ApplyAttributes(target, st, attributes);
}

Error Dos::erase(std::string_view path) {
  if (Error e = consult(FaultOp::kErase); !Ok(e)) return e;
  std::string file;
  if (Error e = changePath(path, false, file); !Ok(e)) return e;
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0) return PathError(errno);
  if (S_ISDIR(st.st_mode)) return Error::kAccessDenied;
  if (!S_ISLNK(st.st_mode) && IsReadOnly(st)) return Error::kAccessDenied;
  if (S_ISREG(st.st_mode)) {
    // A file another shell holds (its swap file, a file it is replacing) is
    // in use: DOS refuses to erase it.
    int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0) {
      bool held = host_files::HeldElsewhere(fd);
      ::close(fd);
      if (held) return Error::kAccessDenied;
    }
  }
  if (::unlink(file.c_str()) != 0) return PathError(errno);
  return Error::kOk;
}

Error Dos::rename(std::string_view from, std::string_view to) {
  if (Error e = consult(FaultOp::kRename); !Ok(e)) return e;
  std::string source;
  std::string target;
  if (Error e = changePath(from, false, source); !Ok(e)) return e;
  if (Error e = changePath(to, false, target); !Ok(e)) return e;
  struct stat st {};
  if (::lstat(source.c_str(), &st) != 0) return PathError(errno);
  // A name that differs only in letter case finds the file itself: nothing to do.
  if (source == target) return Error::kOk;
  // DOS does not rename over an existing name.
  struct stat existing {};
  if (::lstat(target.c_str(), &existing) == 0) return Error::kAccessDenied;
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
    return Error::kOk;
  }
  if (errno != EINVAL && errno != ENOSYS) return internal::FromErrno(errno, Error::kAccessDenied);
  // A file system without the no-replace form: the check above has to do.
  if (::rename(source.c_str(), target.c_str()) != 0) {
    return internal::FromErrno(errno, Error::kAccessDenied);
  }
  return Error::kOk;
}

Error Dos::replace(std::string_view from, std::string_view to) {
  if (Error e = consult(FaultOp::kRename); !Ok(e)) return e;
  std::string source;
  std::string target;
  if (Error e = changePath(from, false, source); !Ok(e)) return e;
  if (Error e = changePath(to, false, target); !Ok(e)) return e;
  struct stat st {};
  if (::lstat(source.c_str(), &st) != 0) return PathError(errno);
  struct stat existing {};
  if (::lstat(target.c_str(), &existing) == 0) {
    // Replacing deletes the old file, which DOS refuses for a read-only one.
    if (S_ISDIR(existing.st_mode) || (!S_ISLNK(existing.st_mode) && IsReadOnly(existing))) {
      return Error::kAccessDenied;
    }
  }
  if (::rename(source.c_str(), target.c_str()) != 0) {
    return internal::FromErrno(errno, Error::kAccessDenied);
  }
  return Error::kOk;
}

Error Dos::open(std::string_view path, OpenMode mode, Handle& handle) {
  handle = -1;
  if (Error e = consult(FaultOp::kOpen); !Ok(e)) return e;
  std::optional<std::string> file = hostPath(path);
  if (!file) return Error::kPathNotFound;
  struct stat st {};
  if (::stat(file->c_str(), &st) != 0) return PathError(errno);
  if (S_ISDIR(st.st_mode)) return Error::kAccessDenied;
  // DOS counts a file's bytes in 32 bits: a bigger host file is no DOS file,
  // and reading or rewriting a part of it would lose the rest.
  if (internal::BeyondDosSize(st)) return Error::kAccessDenied;
  int flags = O_CLOEXEC | O_NOCTTY;
  switch (mode) {
    case OpenMode::kRead:
      flags |= O_RDONLY;
      break;
    case OpenMode::kWrite:
      flags |= O_WRONLY;
      break;
    case OpenMode::kReadWrite:
      flags |= O_RDWR;
      break;
  }
  if (mode != OpenMode::kRead && IsReadOnly(st)) return Error::kAccessDenied;
  // Writing goes through a symbolic link, at any component of the name, only
  // when this user or root owns it; the host open then refuses a link that
  // appeared in the path since.
  int fd = -1;
  if (mode == OpenMode::kRead) {
    fd = ::open(file->c_str(), flags);
  } else {
    std::string target;
    if (Error e = changePathOf(path, *file, true, target); !Ok(e)) return e;
    if (afterLinkCheck) afterLinkCheck(target);
    fd = host_files::OpenWithoutLinks(target, flags);
  }
  if (fd < 0) return PathError(errno);
  // A file another shell holds for itself alone (its swap file, a file it is
  // writing) is in use: DOS refuses to share it.
  if (host_files::DeniedElsewhere(fd) && !createdHere(fd)) {
    ::close(fd);
    return Error::kAccessDenied;
  }
  handle = fd;
  return Error::kOk;
}

bool Dos::onReadOnlyMedium(std::string_view path) const {
  std::optional<std::string> file = hostPath(path);
  struct statvfs medium {};
  return file && ::statvfs(file->c_str(), &medium) == 0 && (medium.f_flag & ST_RDONLY) != 0;
}

Error Dos::create(std::string_view path, std::uint8_t attributes, Handle& handle) {
  handle = -1;
  if (Error e = consult(FaultOp::kCreate); !Ok(e)) return e;
  std::string file;
  if (Error e = changePath(path, false, file); !Ok(e)) return e;
  if (attributes & (attr::kVolume | attr::kDirectory)) return Error::kAccessDenied;
  struct stat st {};
  if (::lstat(file.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && IsReadOnly(st))) {
      return Error::kAccessDenied;
    }
  }
  // Every file the shell creates has a name fixed by the shell or typed by
  // the user: it is made new, never through a symbolic link, and held for
  // this shell alone while it is open.
  int fd = host_files::CreateExclusive(file, false);
  if (fd < 0) return internal::FromErrno(errno, Error::kAccessDenied);
  // DOS gives a created file the attributes asked for, with archive. The
  // handle stays writable also when read-only was asked for. Attribute
  // failures do not undo the creation.
  std::uint8_t word = (attributes | attr::kArchive) & kKeptInXattr;
  if (word != attr::kArchive) {
    char text[8];
    int length = std::snprintf(text, sizeof text, "0x%x", word);
    // Where extended attributes are refused, the file stays as made.
    (void)::fsetxattr(fd, kAttributeName, text, static_cast<std::size_t>(length), 0);
  }
  if (attributes & attr::kReadOnly) ::fchmod(fd, 0400);
  created_.push_back(fd);
  handle = fd;
  return Error::kOk;
}

Error Dos::noteAttributes(std::string_view path, AttributeNote& note) const {
  note = AttributeNote{};
  std::optional<std::string> file = hostPath(path);
  if (!file) return Error::kPathNotFound;
  std::string target = host_files::FinalTarget(*file);
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0) return PathError(errno);
  // Putting the attributes back is a change, under the owner rule at every
  // component: through another user's link the note is read, never used.
  std::string trusted;
  note.changeable = Ok(changePathOf(path, *file, true, trusted));
  note.found = true;
  note.attributes = internal::ReadAttributes(target);
  note.hostFile = target;
  note.permissions = st.st_mode & 07777;
  return Error::kOk;
}

Error Dos::restoreAttributes(const AttributeNote& note) {
  if (!note.found) return Error::kFileNotFound;
  if (!note.changeable) return Error::kAccessDenied;
  if (Error e = consult(FaultOp::kSetAttributes); !Ok(e)) return e;
  struct stat st {};
  if (::stat(note.hostFile.c_str(), &st) != 0) return PathError(errno);
  if (!S_ISREG(st.st_mode)) return Error::kAccessDenied;
  Error result = ApplyAttributes(note.hostFile, st, note.attributes);
  // ApplyAttributes turns only the owner-write bit; the rest comes back as noted.
  mode_t noted = static_cast<mode_t>(note.permissions);
  if (::stat(note.hostFile.c_str(), &st) == 0 && (st.st_mode & 07777) != noted &&
      ::chmod(note.hostFile.c_str(), noted) != 0) {
    return internal::FromErrno(errno, Error::kAccessDenied);
  }
  return result;
}

bool KeptAttributes::keep(Dos& dos, std::string_view path) {
  putBack();
  if (!Ok(dos.noteAttributes(path, note_))) return false;
  if (!note_.changeable) return true;
  dos_ = &dos;
  armOnSignal();
  // Archive only, so the file opens for writing; when that fails the open says so.
  if (note_.attributes != attr::kArchive) BestEffort(dos.setAttributes(path, attr::kArchive));
  return true;
}

bool KeptAttributes::keepAs(Dos& dos, std::string_view path, std::uint8_t attributes) {
  putBack();
  if (!Ok(dos.noteAttributes(path, note_))) return false;
  note_.attributes = attributes;
  if (!note_.changeable) return true;
  dos_ = &dos;
  armOnSignal();
  return true;
}

void KeptAttributes::putBack() {
  if (dos_ == nullptr) return;
  // Putting the attributes back cannot undo what was read or written.
  BestEffort(dos_->restoreAttributes(note_));
  disarmOnSignal();
  dos_ = nullptr;
}

void KeptAttributes::forget() {
  disarmOnSignal();
  dos_ = nullptr;
}

void KeptAttributes::armOnSignal() {
  disarmOnSignal();
  // What restoreAttributes would write: the attribute word (only where the
  // file has one then, for a plain archive-only file) and the exact bits.
  std::uint8_t word = note_.attributes & kKeptInXattr;
  char text[8];
  int length = std::snprintf(text, sizeof text, "0x%x", word);
  signalSlot_ = cleanup::AddAttributeRestore(
      note_.hostFile, note_.permissions, kAttributeName,
      std::string_view(text, static_cast<std::size_t>(length)), word == attr::kArchive);
}

void KeptAttributes::disarmOnSignal() {
  cleanup::RemoveAttributeRestore(signalSlot_);
  signalSlot_ = -1;
}

Error Dos::read(Handle handle, void* buffer, std::uint32_t count, std::uint32_t& done) {
  done = 0;
  if (Error e = consult(FaultOp::kRead); !Ok(e)) return e;
  auto* bytes = static_cast<char*>(buffer);
  while (done < count) {
    ssize_t got = ::read(handle, bytes + done, count - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      if (done > 0) break;
      return HandleError(handle, errno, Error::kReadFault);
    }
    if (got == 0) break;
    done += static_cast<std::uint32_t>(got);
  }
  return Error::kOk;
}

Error Dos::write(Handle handle, const void* buffer, std::uint32_t count, std::uint32_t& done) {
  done = 0;
  if (Error e = consult(FaultOp::kWrite); !Ok(e)) return e;
  // A DOS file stays below 4 GiB: a write that would make it that big stops
  // short of it, as on a full disk (a file pointer may be set anywhere).
  off_t at = ::lseek(handle, 0, SEEK_CUR);
  if (at >= 0) {
    std::uint64_t room = static_cast<std::uint64_t>(at) >= UINT32_MAX
                             ? 0
                             : UINT32_MAX - static_cast<std::uint64_t>(at);
    if (count > room) count = static_cast<std::uint32_t>(room);
  }
  const auto* bytes = static_cast<const char*>(buffer);
  while (done < count) {
    ssize_t put = ::write(handle, bytes + done, count - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      // Like DOS, a write that stops part way reports the bytes written.
      if (done > 0) break;
      return HandleError(handle, errno, Error::kWriteFault);
    }
    if (put == 0) break;
    done += static_cast<std::uint32_t>(put);
  }
  return Error::kOk;
}

Error Dos::seek(Handle handle, std::uint32_t offset) {
  if (::lseek(handle, static_cast<off_t>(offset), SEEK_SET) < 0) {
    return internal::FromErrno(errno, Error::kReadFault);
  }
  return Error::kOk;
}

Error Dos::fileSize(Handle handle, std::uint32_t& size) {
  size = 0;
  struct stat st {};
  if (::fstat(handle, &st) != 0) return internal::FromErrno(errno, Error::kReadFault);
  size = st.st_size > static_cast<off_t>(UINT32_MAX) ? UINT32_MAX
                                                     : static_cast<std::uint32_t>(st.st_size);
  return Error::kOk;
}

Error Dos::flush(Handle handle) {
  if (::fsync(handle) != 0 && errno != EINVAL && errno != EROFS) {
    return internal::FromErrno(errno, Error::kWriteFault);
  }
  return Error::kOk;
}

bool Dos::createdHere(Handle fd) const {
  struct stat opened {};
  if (::fstat(fd, &opened) != 0) return false;
  for (Handle held : created_) {
    struct stat st {};
    if (::fstat(held, &st) == 0 && st.st_dev == opened.st_dev && st.st_ino == opened.st_ino) {
      return true;
    }
  }
  return false;
}

Error Dos::close(Handle handle) {
  created_.erase(std::remove(created_.begin(), created_.end(), handle), created_.end());
  // The descriptor is given back also when a fault is injected, so that a test
  // of a failing close leaks nothing.
  Error injected = consult(FaultOp::kClose);
  if (::close(handle) != 0 && errno != EINTR) {
    return internal::FromErrno(errno, Error::kWriteFault);
  }
  return injected;
}

}  // namespace dos
