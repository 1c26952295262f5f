#include "platform/dos/dos_host.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>

namespace dos::host {

std::string_view AsciiZ(std::string_view dosPath) {
  return dosPath.substr(0, dosPath.find('\0'));
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

std::string Join(const std::string& directory, std::string_view name) {
  std::string out = directory;
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

std::optional<std::string> FindEntry(const std::string& directory, std::string_view name) {
  struct stat st {};
  if (::lstat(Join(directory, name).c_str(), &st) == 0) return std::string(name);
  // Host names are mostly lower case: one more probe saves reading the
  // directory in the common case.
  std::string lower(name);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (lower != name && ::lstat(Join(directory, lower).c_str(), &st) == 0) return lower;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(directory.c_str()), ::closedir);
  if (!dir) return std::nullopt;
  while (const dirent* entry = ::readdir(dir.get())) {
    std::string_view candidate(entry->d_name);
    if (candidate == "." || candidate == "..") continue;
    if (EqualNoCase(candidate, name)) return std::string(candidate);
  }
  return std::nullopt;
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

Error FromErrno(int error, Error otherwise) {
  switch (error) {
    case ENOENT:
      return Error::kFileNotFound;
    case ENOTDIR:
      return Error::kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EEXIST:
      return Error::kAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return Error::kDiskFull;
    case EMFILE:
    case ENFILE:
      return Error::kTooManyOpenFiles;
    case EBADF:
      return Error::kInvalidHandle;
    case ENOMEM:
      return Error::kNotEnoughMemory;
    default:
      return otherwise;
  }
}

std::string_view EnvName(std::string_view entry) {
  std::size_t equals = entry.find('=');
  return equals == std::string_view::npos ? entry : entry.substr(0, equals);
}

}  // namespace dos::host
