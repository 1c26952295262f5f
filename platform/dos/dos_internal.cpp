#include "platform/dos/dos_internal.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "platform/cp437.hpp"

namespace dos::internal {

namespace {

// The code page's letter pairs beyond ASCII: lower case, upper case.
constexpr std::pair<unsigned char, unsigned char> kCasePairs[] = {
    {0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F},
    {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5},
};

char UpperDosChar(char c) {
  auto byte = static_cast<unsigned char>(c);
  for (auto [lower, upper] : kCasePairs) {
    if (byte == lower) return static_cast<char>(upper);
  }
  return UpperAscii(c);
}

char LowerDosChar(char c) {
  auto byte = static_cast<unsigned char>(c);
  for (auto [lower, upper] : kCasePairs) {
    if (byte == upper) return static_cast<char>(lower);
  }
  return LowerAscii(c);
}

}  // namespace

std::optional<std::string> DosFormOfHostName(std::string_view hostName) {
  std::string out;
  out.reserve(hostName.size());
  std::size_t at = 0;
  while (at < hostName.size()) {
    std::optional<char32_t> cp = cp437::NextUtf8(hostName, at);
    if (!cp) return std::nullopt;
    if (*cp < 0x80) {
      out += static_cast<char>(*cp);
      continue;
    }
    // Only the code page's upper half: a character shown by a byte below
    // 0x80 (a PC glyph for a control byte) would come back as that byte.
    std::optional<std::uint8_t> byte = cp437::FromCodePoint(*cp);
    if (!byte || *byte < 0x80) return std::nullopt;
    out += static_cast<char>(*byte);
  }
  return out;
}

std::string UpperDos(std::string_view dosName) {
  std::string out(dosName);
  for (char& c : out) c = UpperDosChar(c);
  return out;
}

bool EqualNoCaseDos(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperDosChar(a[i]) != UpperDosChar(b[i])) return false;
  }
  return true;
}

std::string_view AsciiZ(std::string_view dosPath) {
  return dosPath.substr(0, dosPath.find('\0'));
}

std::string Join(const std::string& directory, std::string_view name) {
  std::string out = directory;
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

std::optional<std::string> FindEntry(const std::string& directory, std::string_view name,
                                     NameView view, KnownDirectories& known) {
  struct stat st {};
  std::string exact = HostFormOfDosName(name);
  if (::lstat(Join(directory, exact).c_str(), &st) == 0) return exact;
  // Host names are mostly lower case: one more probe saves looking through
  // the directory in the common case.
  std::string lowerDos(name);
  for (char& c : lowerDos) c = LowerDosChar(c);
  std::string lower = HostFormOfDosName(lowerDos);
  if (lower != exact && ::lstat(Join(directory, lower).c_str(), &st) == 0) return lower;
  DirectoryEntries* entries = ReadDirectory(directory, known);
  if (entries == nullptr) return std::nullopt;
  std::string upper = UpperDos(name);
  auto seen = entries->byDosForm.find(upper);
  if (seen != entries->byDosForm.end()) return seen->second;
  if (name.find('~') == std::string_view::npos) return std::nullopt;
  const DirectoryEntries::Aliases& aliases = AliasesOf(*entries, view, known.given);
  auto aliased = aliases.byAlias.find(upper);
  if (aliased == aliases.byAlias.end()) return std::nullopt;
  return aliased->second;
}

std::optional<std::string> DosNameOfEntry(const std::string& directory, const std::string& hostName,
                                          NameView view, KnownDirectories& known) {
  if (NeedsAlias(hostName, view)) {
    const std::map<std::string, std::string>& given = DirectoryAliases(directory, view, known);
    auto found = given.find(hostName);
    if (found == given.end()) return std::nullopt;
    return found->second;
  }
  std::string name = UpperDos(*DosFormOfHostName(hostName));
  // A name that is not there (yet) is seen as it is.
  std::optional<std::string> found = FindEntry(directory, name, view, known);
  if (found && *found != hostName) return std::nullopt;
  return name;
}

std::string_view EnvName(std::string_view entry) {
  std::size_t equals = entry.find('=');
  return equals == std::string_view::npos ? entry : entry.substr(0, equals);
}

}  // namespace dos::internal

namespace dos {

std::string HostFormOfDosName(std::string_view dosName) {
  std::string out;
  out.reserve(dosName.size());
  for (char c : dosName) {
    auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x80) {
      out += c;
    } else {
      out += cp437::ToUtf8(byte);
    }
  }
  return out;
}

std::vector<std::string> ProgramSearchPlaces(const Dos& dos, std::string_view name) {
  std::vector<std::string> places{std::string(name)};
  if (name.find_first_of(":\\") != std::string_view::npos) return places;
  std::string path = dos.getEnv("PATH");
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = path.find(';', start);
    if (end == std::string::npos) end = path.size();
    std::string entry = path.substr(start, end - start);
    if (!entry.empty()) {
      if (entry.back() != '\\' && entry.back() != ':') entry += '\\';
      entry += name;
      places.push_back(std::move(entry));
    }
    start = end + 1;
  }
  return places;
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

}  // namespace dos
