// The DOS environment, drives' free space, and the clock.
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <ctime>

#include "platform/cp437.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/dos_internal.hpp"
#include "platform/host/host_clock.hpp"

namespace dos {

namespace {

std::string EnvValue(const std::vector<std::string>& environment, std::string_view name) {
  for (const std::string& entry : environment) {
    if (EqualNoCaseAscii(internal::EnvName(entry), name) && entry.size() > name.size()) {
      return entry.substr(name.size() + 1);
    }
  }
  return {};
}

// Host PATH entries as DOS directories; relative entries and those that no
// drive maps have no DOS form and are left out.
std::string DosSearchPath(const Dos& dos, std::string_view hostPath) {
  std::string out;
  std::size_t start = 0;
  // With <= a last entry that reaches the end still counts and the loop then stops: for "/a:/b"
  // start goes 0, 3, 6, past the size of 5.
  while (start <= hostPath.size()) {
    std::size_t end = hostPath.find(':', start);
    if (end == std::string_view::npos) end = hostPath.size();
    std::string entry = dos.dosPath(hostPath.substr(start, end - start));
    if (!entry.empty()) {
      if (!out.empty()) out += ';';
      out += entry;
    }
    start = end + 1;
  }
  return out;
}

}  // namespace

std::vector<std::string> internal::TranslateEnvironment(
    const Dos& dos, const std::vector<std::string>& hostEnvironment) {
  std::vector<std::string> out;
  bool comspecSeen = false;
  for (const std::string& entry : hostEnvironment) {
    std::size_t equals = entry.find('=');
    if (equals == std::string::npos || equals == 0) continue;
    // Host text (UTF-8) in code page 437, as DOS programs read it.
    std::string name = UpperAscii(cp437::FromUtf8Text(entry.substr(0, equals)));
    std::string value = cp437::FromUtf8Text(entry.substr(equals + 1));
    if (name == "PATH") value = DosSearchPath(dos, entry.substr(equals + 1));
    if (name == "COMSPEC") {
      // A host COMSPEC is taken as a host file when it is one; a DOS name
      // stays as it is.
      std::string asDos = dos.dosPath(entry.substr(equals + 1));
      if (!asDos.empty()) value = asDos;
      comspecSeen = true;
    }
    out.push_back(name + "=" + value);
  }
  if (!comspecSeen) out.push_back("COMSPEC=" + dos.dosPath("/bin/sh"));
  return out;
}

std::string Dos::getEnv(std::string_view name) const {
  return EnvValue(environment_, name);
}

// A name set by showProgram goes before the one derived from the host path.
std::string Dos::programFileName() const {
  return programDosName_.empty() ? dosPath(programHostPath_) : programDosName_;
}

// Device and inode are compared, not paths, so a link to the shell's file matches too. A name that
// does not resolve or a failed stat gives false.
bool Dos::isShellProgram(std::string_view dosName) const {
  std::optional<std::string> file = hostProgramPath(dosName);
  struct stat found {
  }, own{};
  return file && ::stat(file->c_str(), &found) == 0 &&
         ::stat(programHostPath_.c_str(), &own) == 0 && found.st_dev == own.st_dev &&
         found.st_ino == own.st_ino;
}

// The first program shown also names the shell itself; later calls leave that name alone, and a
// repeated name takes the new host file.
void Dos::showProgram(std::string_view dosName, std::string hostFile) {
  std::string full = fullPath(dosName);
  if (full.empty()) return;
  if (programDosName_.empty()) programDosName_ = full;
  shownPrograms_[full] = std::move(hostFile);
}

LocalTime Dos::now() const {
  return HostLocalTime();
}

// Drive 0 is A. The result is in bytes, 1000 free blocks of 4096 giving 4096000, or -1 on failure.
std::int64_t Dos::freeSpace(std::uint8_t drive) const {
  if (!driveValid(drive)) return -1;
  struct statvfs fs {};
  // at() throws for a letter not in the map, so the validity check comes first.
  const std::string& root = drives_.at(static_cast<char>('A' + drive));
  if (::statvfs(root.c_str(), &fs) != 0) return -1;
  return static_cast<std::int64_t>(fs.f_bavail) * static_cast<std::int64_t>(fs.f_frsize);
}

}  // namespace dos
