// The entries of host directories, read once and kept while the directory's
// status shows no change (known_directories.hpp).
//
// Every change of a directory's entries (a name made, removed, renamed, by
// this process or another) sets its modification and change times to the
// file system's clock. That clock moves in ticks (the kernel's coarse clock,
// whole seconds or two on some media), so a change in the same tick as the
// one before leaves the times as they were. Entries are therefore trusted
// without reading only when the times were already older than the tick in
// which they were read: every later change then gives a later time.

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <memory>

#include "platform/dos/dos_internal.hpp"

namespace dos::internal {

namespace {

// Directories kept at most; the one longest unused goes first.
constexpr std::size_t kMostKept = 64;

std::int64_t Nanoseconds(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

std::int64_t FloorDivide(std::int64_t value, std::int64_t step) {
  std::int64_t quotient = value / step;
  return (value % step != 0 && value < 0) ? quotient - 1 : quotient;
}

// The step of the clock a time shows it was taken with: the largest power of
// ten its nanoseconds are a multiple of, two seconds for a whole second
// (FAT keeps even seconds). A time that happens to end in zeros on a finer
// clock only makes the entries settle a little later.
std::int64_t StepOf(const timespec& t) {
  if (t.tv_nsec == 0) return 2'000'000'000;
  std::int64_t step = 1;
  for (long rest = t.tv_nsec; rest % 10 == 0; rest /= 10) step *= 10;
  return step;
}

// The file system's clock now, at its coarsest: no change made from here on
// gets an earlier time.
std::int64_t ClockNow() {
  timespec now{};
#ifdef CLOCK_REALTIME_COARSE
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return Nanoseconds(now);
#else
  // A clock finer than the file system's: a second's margin for its tick.
  ::clock_gettime(CLOCK_REALTIME, &now);
  return Nanoseconds(now) - 1'000'000'000;
#endif
}

// Whether `t` lies in an earlier step of its clock than `now`.
bool Before(const timespec& t, std::int64_t now) {
  std::int64_t step = StepOf(t);
  return FloorDivide(Nanoseconds(t), step) < FloorDivide(now, step);
}

void NoteStatus(DirectoryEntries& entries, const struct ::stat& st) {
  entries.device = static_cast<std::uint64_t>(st.st_dev);
  entries.inode = static_cast<std::uint64_t>(st.st_ino);
  entries.size = static_cast<std::uint64_t>(st.st_size);
  entries.links = static_cast<std::uint64_t>(st.st_nlink);
  entries.modifiedNs = Nanoseconds(st.st_mtim);
  entries.changedNs = Nanoseconds(st.st_ctim);
}

bool SameStatus(const DirectoryEntries& entries, const struct ::stat& st) {
  DirectoryEntries now;
  NoteStatus(now, st);
  return now.device == entries.device && now.inode == entries.inode && now.size == entries.size &&
         now.links == entries.links && now.modifiedNs == entries.modifiedNs &&
         now.changedNs == entries.changedNs;
}

}  // namespace

DirectoryEntries* ReadDirectory(const std::string& directory, KnownDirectories& known) {
  ++known.uses;
  auto kept = known.byHostPath.find(directory);
  if (kept != known.byHostPath.end() && kept->second.settled) {
    struct stat st {};
    if (::stat(directory.c_str(), &st) == 0 && SameStatus(kept->second, st)) {
      kept->second.lastUse = known.uses;
      return &kept->second;
    }
  }
  // Taken before the status: a change after it cannot get a time before it.
  std::int64_t now = ClockNow();
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(directory.c_str()), ::closedir);
  struct stat st {};
  if (!dir || ::fstat(::dirfd(dir.get()), &st) != 0) {
    if (kept != known.byHostPath.end()) known.byHostPath.erase(kept);
    return nullptr;
  }
  ++known.reads;
  DirectoryEntries fresh;
  NoteStatus(fresh, st);
  fresh.settled = Before(st.st_mtim, now) && Before(st.st_ctim, now);
  while (const dirent* entry = ::readdir(dir.get())) {
    std::string name(entry->d_name);
    if (name == "." || name == "..") continue;
    if (std::optional<std::string> form = DosFormOfHostName(name)) {
      fresh.byDosForm.emplace(UpperDos(*form), name);  // the first in directory order stays
    }
    fresh.names.push_back(std::move(name));
  }
  fresh.lastUse = known.uses;
  if (kept == known.byHostPath.end()) {
    if (known.byHostPath.size() >= kMostKept) {
      auto oldest = known.byHostPath.begin();
      for (auto it = known.byHostPath.begin(); it != known.byHostPath.end(); ++it) {
        if (it->second.lastUse < oldest->second.lastUse) oldest = it;
      }
      known.byHostPath.erase(oldest);
    }
    kept = known.byHostPath.emplace(directory, DirectoryEntries{}).first;
  }
  kept->second = std::move(fresh);
  return &kept->second;
}

}  // namespace dos::internal
