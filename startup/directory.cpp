/*
 * Finds program files and takes DOS paths apart or puts them together. LocateProgram tries the
 * name as given, then the shell's own directory, then each PATH entry, using the path helpers to
 * build candidates and FileExists to test them. The helpers work on text alone and never touch the
 * disk.
 */
#include "startup/directory.hpp"

#include "platform/dos/dos.hpp"
#include "platform/pstring.hpp"

std::string CurrentDirectory(dos::Dos& dos) {
  return Cut(dos.currentDirectory(), 255);
}

bool FileExists(dos::Dos& dos, std::string_view name) {
  if (name.empty()) return false;
  std::uint8_t attributes = 0;
  if (!dos::Ok(dos.getAttributes(name, attributes))) return false;
  // A directory or volume label of that name does not count as a file.
  return (attributes & (dos::attr::kDirectory | dos::attr::kVolume)) == 0;
}

bool LocateProgram(dos::Dos& dos, std::string_view name, std::string& fullName) {
  // Set before any search, so after a failure the caller still holds the name as given.
  fullName = std::string(name);
  if (name.empty()) return false;
  if (FileExists(dos, name)) return true;
  // The directory of the shell's own program file comes before the PATH.
  std::string own = DirectoryOf(dos.programFileName());
  if (!own.empty()) {
    std::string candidate = WithBackslash(own) + std::string(name);
    if (FileExists(dos, candidate)) {
      fullName = candidate;
      return true;
    }
  }
  std::string path = dos.getEnv("PATH");
  std::size_t start = 0;
  // The last entry sets start to size + 1, which ends the loop; an empty PATH makes one pass and
  // tries nothing. Empty entries between semicolons are skipped.
  while (start <= path.size()) {
    std::size_t end = path.find(';', start);
    if (end == std::string::npos) end = path.size();
    std::string entry = path.substr(start, end - start);
    if (!entry.empty()) {
      std::string candidate = WithBackslash(entry) + std::string(name);
      if (FileExists(dos, candidate)) {
        fullName = candidate;
        return true;
      }
    }
    start = end + 1;
  }
  return false;
}

std::string DirectoryOf(std::string_view name) {
  std::size_t pos = name.find_last_of(":\\");
  if (pos == std::string_view::npos) return {};
  if (pos == 0) return std::string(name.substr(0, 1));
  // The root keeps its backslash, since "C:" alone means the drive's current directory: "C:\X.EXE"
  // gives "C:\", while "C:\DOS\X.EXE" gives "C:\DOS" and "C:X.EXE" gives "C:".
  if (name[pos] == '\\' && name[pos - 1] == ':') return std::string(name.substr(0, pos + 1));
  if (name[pos] == '\\') return std::string(name.substr(0, pos));
  return std::string(name.substr(0, pos + 1));
}

std::string WithBackslash(std::string_view directory) {
  if (directory.empty()) return {};
  char last = directory.back();
  if (last == ':' || last == '\\') return std::string(directory);
  return std::string(directory) + "\\";
}

std::string FileNamePart(std::string_view name) {
  std::size_t pos = name.find_last_of(":\\");
  return std::string(pos == std::string_view::npos ? name : name.substr(pos + 1));
}

std::string TrimBlanks(std::string_view text) {
  // Control characters count as blanks too. The cast keeps bytes from 128 up from turning negative
  // and being trimmed where char is signed.
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

bool IsDriveRoot(std::string_view directory) {
  return directory.size() == 3 && directory[2] == '\\';
}

std::string JoinProgramPath(std::string_view directory, std::string_view file) {
  std::string joined(directory);
  // Roots already end in a backslash; any other directory must come without one, as "C:\DOS" does,
  // or the separator is doubled.
  if (!directory.empty() && !IsDriveRoot(directory) && directory != "\\") joined += '\\';
  return joined + std::string(file);
}
