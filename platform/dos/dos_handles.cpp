// What a DOS program does with an open file beyond reading and writing: the
// file pointer, the length, second handles and the last-written time.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>

#include "platform/dos/dos.hpp"
#include "platform/dos/dos_internal.hpp"

namespace dos {

void internal::PackDosTime(std::int64_t seconds, std::uint16_t& date, std::uint16_t& time) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (::localtime_r(&t, &local) == nullptr || local.tm_year < 80) {
    date = (1 << 5) | 1;
    time = 0;
    return;
  }
  int year = local.tm_year + 1900 - 1980;
  if (year > 127) year = 127;
  date = static_cast<std::uint16_t>((year << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  time =
      static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
}

std::optional<std::int64_t> internal::UnpackDosTime(std::uint16_t date, std::uint16_t time) {
  int day = date & 0x1F, month = (date >> 5) & 0x0F;
  int hour = time >> 11, minute = (time >> 5) & 0x3F, second = (time & 0x1F) * 2;
  if (day == 0 || month == 0 || month > 12 || hour > 23 || minute > 59 || second > 59) {
    return std::nullopt;
  }
  std::tm local{};
  local.tm_year = (date >> 9) + 80;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  std::time_t t = std::mktime(&local);
  if (t == static_cast<std::time_t>(-1)) return std::nullopt;
  return static_cast<std::int64_t>(t);
}

Error Dos::seek(Handle handle, std::int32_t offset, SeekFrom from, std::uint32_t& position) {
  position = 0;
  // DOS adds the offset to the origin in 32 bits: from the start CX:DX is
  // unsigned, and a place before the start wraps round to near 4 GB, where
  // reading finds the end of the file.
  std::int64_t base = 0;
  if (from != SeekFrom::kStart) {
    off_t origin = ::lseek(handle, 0, from == SeekFrom::kCurrent ? SEEK_CUR : SEEK_END);
    if (origin < 0) return internal::FromErrno(errno, Error::kInvalidHandle);
    base = origin;
  }
  std::int64_t target =
      from == SeekFrom::kStart ? static_cast<std::uint32_t>(offset) : base + offset;
  off_t at = ::lseek(handle, static_cast<off_t>(target & 0xFFFFFFFF), SEEK_SET);
  if (at < 0) return internal::FromErrno(errno, Error::kAccessDenied);
  if (at > static_cast<off_t>(UINT32_MAX)) return Error::kAccessDenied;
  position = static_cast<std::uint32_t>(at);
  return Error::kOk;
}

Error Dos::truncateHere(Handle handle) {
  if (Error e = consult(FaultOp::kWrite); !Ok(e)) return e;
  off_t at = ::lseek(handle, 0, SEEK_CUR);
  if (at < 0) return internal::FromErrno(errno, Error::kInvalidHandle);
  int flags = ::fcntl(handle, F_GETFL);
  if (flags < 0) return Error::kInvalidHandle;
  if ((flags & O_ACCMODE) == O_RDONLY) return Error::kAccessDenied;
  if (::ftruncate(handle, at) != 0) return internal::FromErrno(errno, Error::kWriteFault);
  return Error::kOk;
}

Error Dos::duplicate(Handle handle, Handle& copy) {
  copy = ::fcntl(handle, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return internal::FromErrno(errno, Error::kTooManyOpenFiles);
  // The copy shares the open file, and with it the hold of a created one.
  if (std::find(created_.begin(), created_.end(), handle) != created_.end()) {
    created_.push_back(copy);
  }
  return Error::kOk;
}

Error Dos::fileTime(Handle handle, std::uint16_t& date, std::uint16_t& time) {
  date = time = 0;
  struct stat st {};
  if (::fstat(handle, &st) != 0) return internal::FromErrno(errno, Error::kInvalidHandle);
  internal::PackDosTime(st.st_mtime, date, time);
  return Error::kOk;
}

Error Dos::setFileTime(Handle handle, std::uint16_t date, std::uint16_t time) {
  // A date is a change: a handle opened for reading (perhaps through a link
  // that no change may follow) cannot make it.
  int flags = ::fcntl(handle, F_GETFL);
  if (flags < 0) return Error::kInvalidHandle;
  if ((flags & O_ACCMODE) == O_RDONLY) return Error::kAccessDenied;
  std::optional<std::int64_t> when = internal::UnpackDosTime(date, time);
  // DOS stores whatever it is given; a time the host cannot hold is kept as 1980.
  struct timespec times[2] = {{0, UTIME_OMIT}, {when.value_or(315532800), 0}};
  if (::futimens(handle, times) != 0) return internal::FromErrno(errno, Error::kAccessDenied);
  return Error::kOk;
}

}  // namespace dos
