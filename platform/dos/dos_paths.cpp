// Drives, DOS names and their host paths, current drive and directories.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <utility>

#include "platform/cp437.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/dos_internal.hpp"
#include "platform/host/host_files.hpp"

namespace dos {

namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

using internal::IsDriveLetter;

std::string HostRoot(std::string root) {
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root.empty() ? "/" : root;
}

std::string RealPath(const std::string& path) {
  char buffer[PATH_MAX];
  if (::realpath(path.c_str(), buffer) == nullptr) return path;
  return buffer;
}

// The part of `path` below `root`, when root is a whole-name prefix of it.
std::optional<std::string_view> Below(std::string_view path, std::string_view root) {
  if (root == "/") return path.substr(1);
  if (path.substr(0, root.size()) != root) return std::nullopt;
  if (path.size() == root.size()) return std::string_view();
  if (path[root.size()] != '/') return std::nullopt;
  return path.substr(root.size() + 1);
}

std::string DosDirectory(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) {
    out += '\\';
    out += internal::UpperDos(part);
  }
  return out.empty() ? "\\" : out;
}

// "\\" and the DOS form of a directory below a drive's root.
std::string DosDirectoryOf(const std::string& below) {
  std::string out(1, '\\');
  out.append(below);
  return out;
}

bool HasProgramExtension(std::string_view name) {
  if (name.size() < 4) return false;
  std::string_view ext = name.substr(name.size() - 4);
  return EqualNoCaseAscii(ext, ".EXE") || EqualNoCaseAscii(ext, ".COM");
}

}  // namespace

Dos::Dos(std::map<char, std::string> drives, std::string programHostPath,
         std::string hostWorkingDirectory, std::vector<std::string> hostEnvironment)
    : hostEnvironment_(std::move(hostEnvironment)), programHostPath_(std::move(programHostPath)) {
  for (auto& [letter, root] : drives) {
    if (!IsDriveLetter(letter)) continue;
    char drive = internal::UpperAscii(std::string(1, letter))[0];
    drives_[drive] = HostRoot(root);
  }
  if (drives_.find('C') == drives_.end()) drives_['C'] = std::string(1, '/');
  for (const auto& [letter, root] : drives_) {
    realRoots_[letter] = RealPath(root);
    currentDirs_[letter] = std::string(1, '\\');
  }
  // Every drive that holds the working directory starts in it; the one that
  // maps the longest part of it becomes current.
  std::string cwd = internal::Normalize(hostWorkingDirectory);
  std::string realCwd = RealPath(cwd);
  std::size_t best = 0;
  for (const auto& [letter, root] : drives_) {
    std::optional<std::string_view> below = Below(cwd, root);
    const std::string* under = &root;
    if (!below) {
      below = Below(realCwd, realRoots_[letter]);
      under = &realRoots_[letter];
    }
    if (!below) continue;
    std::optional<std::string> seen = dosFormBelow(*under, *below);
    if (!seen) continue;  // not to be seen: the drive stays at its root
    currentDirs_[letter] = DosDirectoryOf(*seen);
    if (root.size() > best || (root.size() == best && letter == 'C')) {
      best = root.size();
      currentDrive_ = letter;
    }
  }
  environment_ = internal::TranslateEnvironment(*this, hostEnvironment_);
}

std::optional<std::string> Dos::dosFormBelow(const std::string& root,
                                             std::string_view below) const {
  internal::NameView view = shortNames_ ? internal::NameView::kShort : internal::NameView::kLong;
  std::string out;
  std::string at = root;
  std::size_t start = 0;
  while (start < below.size()) {
    std::size_t end = below.find('/', start);
    if (end == std::string_view::npos) end = below.size();
    std::string part(below.substr(start, end - start));
    start = end + 1;
    if (part.empty()) continue;
    std::optional<std::string> name = internal::DosNameOfEntry(at, part, view, known_);
    if (!name) return std::nullopt;
    if (!out.empty()) out += '\\';
    out += *name;
    at = internal::Join(at, part);
  }
  return out;
}

void Dos::setShortNames(bool on) {
  if (on == shortNames_) return;
  // Each drive stays in the same host directory, seen by its names in the new view.
  std::map<char, std::string> hostDirectories;
  for (const auto& [letter, dir] : currentDirs_) {
    std::optional<DosName> name = parse(std::string(1, letter) + ":" + dir);
    std::optional<std::string> found = name ? resolve(*name, false) : std::nullopt;
    if (found) hostDirectories[letter] = *found;
  }
  shortNames_ = on;
  for (auto& [letter, dir] : currentDirs_) {
    std::optional<std::string> seen;
    auto found = hostDirectories.find(letter);
    if (found != hostDirectories.end()) {
      std::optional<std::string_view> below = Below(found->second, drives_[letter]);
      if (below) seen = dosFormBelow(drives_[letter], *below);
    }
    dir = DosDirectoryOf(seen.value_or(std::string()));
  }
  environment_ = internal::TranslateEnvironment(*this, hostEnvironment_);
}

Error Dos::consult(FaultOp op) const {
  if (!fault) return Error::kOk;
  return fault(op);
}

std::optional<Dos::DosName> Dos::parse(std::string_view dosPath) const {
  // Past a NUL the host would see a different name than the one checked here:
  // "..\0" would pass as a name and then climb above the drive's root.
  dosPath = internal::AsciiZ(dosPath);
  if (dosPath.empty()) return std::nullopt;
  DosName name;
  name.drive = currentDrive_;
  if (dosPath.size() >= 2 && dosPath[1] == ':' && IsDriveLetter(dosPath[0])) {
    name.drive = internal::UpperAscii(dosPath.substr(0, 1))[0];
    dosPath.remove_prefix(2);
  }
  // A colon belongs only after a drive letter; DOS refuses such a name at once.
  if (dosPath.find(':') != std::string_view::npos) return std::nullopt;
  if (dosPath.empty() || !IsSeparator(dosPath[0])) {
    auto current = currentDirs_.find(name.drive);
    if (current != currentDirs_.end()) {
      std::string_view dir = current->second;
      std::size_t start = 0;
      while (start < dir.size()) {
        std::size_t end = dir.find('\\', start);
        if (end == std::string_view::npos) end = dir.size();
        if (end > start) name.parts.emplace_back(dir.substr(start, end - start));
        start = end + 1;
      }
    }
  }
  std::size_t start = 0;
  while (start <= dosPath.size()) {
    std::size_t end = start;
    while (end < dosPath.size() && !IsSeparator(dosPath[end])) ++end;
    std::string_view part = dosPath.substr(start, end - start);
    if (part == "..") {
      if (!name.parts.empty()) name.parts.pop_back();  // never above the root
    } else if (!part.empty() && part != ".") {
      name.parts.emplace_back(part);
    }
    start = end + 1;
  }
  return name;
}

std::optional<std::string> Dos::entryPath(const std::string& directory, const std::string& part,
                                          bool mayBeMissing) const {
  std::optional<std::string> found = internal::FindEntry(
      directory, part, shortNames_ ? internal::NameView::kShort : internal::NameView::kLong,
      known_);
  if (found) return internal::Join(directory, *found);
  if (mayBeMissing) return internal::Join(directory, internal::HostFormOfDosName(part));
  return std::nullopt;
}

std::optional<std::string> Dos::resolve(const DosName& name, bool lastMayBeMissing) const {
  auto root = drives_.find(name.drive);
  if (root == drives_.end()) return std::nullopt;
  std::optional<std::string> path = root->second;
  for (std::size_t i = 0; i < name.parts.size() && path; ++i) {
    path = entryPath(*path, name.parts[i], lastMayBeMissing && i + 1 == name.parts.size());
  }
  return path;
}

std::optional<std::string> Dos::hostPath(std::string_view dosPath) const {
  std::optional<DosName> name = parse(dosPath);
  if (!name) return std::nullopt;
  if (name->parts.empty()) return resolve(*name, true);
  // The parent must exist as a directory; it is resolved once, and the last
  // name is looked for in it.
  std::string last = std::move(name->parts.back());
  name->parts.pop_back();
  std::optional<std::string> dir = resolve(*name, false);
  struct stat st {};
  if (!dir || ::stat(dir->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  return entryPath(*dir, last, true);
}

Error Dos::changePath(std::string_view dosPath, bool followLast, std::string& host) const {
  std::optional<std::string> file = hostPath(dosPath);
  if (!file) return Error::kPathNotFound;
  return changePathOf(dosPath, *file, followLast, host);
}

Error Dos::changePathOf(std::string_view dosPath, const std::string& file, bool followLast,
                        std::string& host) const {
  std::optional<DosName> name = parse(dosPath);
  if (!name) return Error::kPathNotFound;
  // The drive's root is the user's choice, links and all: the walk starts
  // below it, at its real directory.
  const std::string& root = drives_.at(name->drive);
  std::string_view below = std::string_view(file).substr(root.size());
  if (!host_files::TrustedPath(realRoots_.at(name->drive), below, followLast, host)) {
    return Error::kAccessDenied;
  }
  return Error::kOk;
}

std::optional<std::string> Dos::hostPathByName(std::string_view dosPath) const {
  if (std::optional<std::string> path = hostPath(dosPath)) return path;
  std::optional<DosName> name = parse(dosPath);
  if (!name) return std::nullopt;
  // The longest leading part that exists as the host has it, then the rest
  // by the names as given.
  for (std::size_t found = name->parts.size(); found-- > 0;) {
    DosName head = *name;
    head.parts.resize(found);
    std::optional<std::string> path = resolve(head, false);
    if (!path) continue;
    for (std::size_t i = found; i < name->parts.size(); ++i) {
      *path = internal::Join(*path, internal::HostFormOfDosName(name->parts[i]));
    }
    return path;
  }
  return std::nullopt;
}

std::optional<std::string> Dos::hostProgramPath(std::string_view dosPath) const {
  std::optional<std::string> path = hostPath(dosPath);
  if (!path) return std::nullopt;
  struct stat st {};
  if (::stat(path->c_str(), &st) == 0) return path;
  std::optional<DosName> name = parse(dosPath);
  if (!name || name->parts.empty() || !HasProgramExtension(name->parts.back())) return path;
  std::string& last = name->parts.back();
  last.resize(last.size() - 4);
  if (last.empty()) return path;
  std::optional<std::string> bare = resolve(*name, false);
  if (bare && ::stat(bare->c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
      ::access(bare->c_str(), X_OK) == 0) {
    return bare;
  }
  auto shown = shownPrograms_.find(fullPath(dosPath));
  if (shown != shownPrograms_.end()) return shown->second;
  return path;
}

std::string Dos::dosPath(std::string_view hostPath) const {
  std::string lexical = internal::Normalize(hostPath);
  if (lexical.empty()) return {};
  std::string real = RealPath(lexical);
  char bestDrive = 0;
  std::size_t bestLength = 0;
  std::string rest;
  std::string under;
  // The literal form is tried first, so that it wins when both match as well.
  for (int pass = 0; pass < 2; ++pass) {
    const std::string& path = pass == 0 ? lexical : real;
    const std::map<char, std::string>& roots = pass == 0 ? drives_ : realRoots_;
    for (const auto& [letter, root] : roots) {
      std::optional<std::string_view> below = Below(path, root);
      if (!below || (bestDrive != 0 && root.size() <= bestLength)) continue;
      bestDrive = letter;
      bestLength = root.size();
      rest = std::string(*below);
      under = root;
    }
  }
  if (bestDrive == 0) return {};
  std::optional<std::string> seen = dosFormBelow(under, rest);
  if (!seen) return {};  // a name that the DOS side cannot see
  return std::string(1, bestDrive) + ":\\" + *seen;
}

std::string Dos::dosArgument(std::string_view hostArgument) const {
  std::string text = cp437::FromUtf8Text(hostArgument);
  if (text.find('?') == std::string::npos || hostArgument.find('?') != std::string_view::npos) {
    return text;
  }
  std::size_t equals = hostArgument.find('=');
  std::size_t valueAt = equals == std::string_view::npos ? 0 : equals + 1;
  std::string value(hostArgument.substr(valueAt));
  if (value.empty()) return text;
  if (value[0] != '/') {
    std::optional<std::string> current = hostPath(currentDirectory());
    if (!current) return text;
    value = *current + "/" + value;
  }
  struct stat st {};
  if (::stat(value.c_str(), &st) != 0) return text;
  std::string seen = dosPath(value);
  if (seen.empty()) return text;
  return text.substr(0, valueAt) + seen;
}

std::string Dos::fullPath(std::string_view dosPath) const {
  std::optional<DosName> name = parse(dosPath);
  if (!name) return {};
  return std::string(1, name->drive) + ":" + DosDirectory(name->parts);
}

std::uint8_t Dos::currentDrive() const {
  return static_cast<std::uint8_t>(currentDrive_ - 'A');
}

bool Dos::driveValid(std::uint8_t drive) const {
  return drive < 26 && drives_.count(static_cast<char>('A' + drive)) != 0;
}

bool Dos::setCurrentDrive(std::uint8_t drive) {
  if (!driveValid(drive)) return false;
  currentDrive_ = static_cast<char>('A' + drive);
  return true;
}

std::string Dos::currentDirectory() const {
  return std::string(1, currentDrive_) + ":" + currentDirs_.at(currentDrive_);
}

std::optional<std::string> Dos::currentDirectory(std::uint8_t drive) const {
  if (!driveValid(drive)) return std::nullopt;
  char letter = static_cast<char>('A' + drive);
  return std::string(1, letter) + ":" + currentDirs_.at(letter);
}

Error Dos::changeDirectory(std::string_view dosPath) {
  dosPath = internal::AsciiZ(dosPath);
  std::optional<DosName> name = parse(dosPath);
  if (!name || drives_.count(name->drive) == 0) return Error::kPathNotFound;
  bool driveOnly = dosPath.size() == 2 && dosPath[1] == ':';
  if (!driveOnly) {
    std::optional<std::string> path = resolve(*name, false);
    struct stat st {};
    if (!path || ::stat(path->c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        ::access(path->c_str(), X_OK) != 0) {
      return Error::kPathNotFound;
    }
    currentDirs_[name->drive] = DosDirectory(name->parts);
  }
  currentDrive_ = name->drive;
  return Error::kOk;
}

}  // namespace dos
