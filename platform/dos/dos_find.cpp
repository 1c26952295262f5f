// Find first and next: the entries of one host directory that match a DOS
// pattern and the attribute mask.
#include <sys/stat.h>

#include <algorithm>
#include <map>

#include "platform/dos/dos.hpp"
#include "platform/dos/dos_internal.hpp"

namespace dos {

namespace {

// One field (name or extension) by the rules of DOS: "*" matches the rest of
// the field, "?" one character or the end of the field.
bool MatchField(std::string_view pattern, std::string_view name) {
  std::size_t at = 0;
  for (char p : pattern) {
    if (p == '*') return true;
    if (p == '?') {
      if (at < name.size()) ++at;
      continue;
    }
    if (at >= name.size() || !internal::EqualNoCaseDos({&p, 1}, name.substr(at, 1))) return false;
    ++at;
  }
  return at == name.size();
}

// Name and extension, split at the last dot; "." and ".." have no extension.
std::pair<std::string_view, std::string_view> SplitName(std::string_view name) {
  if (name == "." || name == "..") return {name, {}};
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {name, {}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

bool MatchDosPattern(std::string_view pattern, std::string_view name) {
  auto [patternName, patternExtension] = SplitName(pattern);
  auto [baseName, extension] = SplitName(name);
  return MatchField(patternName, baseName) && MatchField(patternExtension, extension);
}

}  // namespace

Error Dos::findFirst(std::string_view pattern, std::uint8_t mask, FindData& data) {
  data = FindData{};
  pattern = internal::AsciiZ(pattern);
  std::size_t split = pattern.find_last_of("\\/:");
  std::string_view directory = split == std::string_view::npos ? "" : pattern.substr(0, split + 1);
  std::string_view names = split == std::string_view::npos ? pattern : pattern.substr(split + 1);
  std::optional<DosName> where = parse(directory.empty() ? std::string_view(".") : directory);
  if (!where) return Error::kPathNotFound;
  std::optional<std::string> hostDirectory = resolve(*where, false);
  if (!hostDirectory) return Error::kPathNotFound;
  DirectoryEntries* entries = internal::ReadDirectory(*hostDirectory, known_);
  if (entries == nullptr) return Error::kPathNotFound;
  if (names.empty()) return Error::kNoMoreFiles;

  internal::NameView view = shortNames_ ? internal::NameView::kShort : internal::NameView::kLong;
  std::vector<std::pair<std::string, std::string>> found;  // host name, DOS name
  // Outside a root, DOS lists "." and ".." first, as directories.
  if (!where->parts.empty() && (mask & attr::kDirectory) != 0) {
    for (std::string_view dots : {".", ".."}) {
      if (MatchDosPattern(names, dots)) found.emplace_back(dots, dots);
    }
  }
  // Each DOS name once: names that differ only in letter case are one name
  // to DOS, and it stands for the file a lookup of it opens.
  std::map<std::string, std::vector<std::string>> byDosName;
  const std::map<std::string, std::string>* aliases = nullptr;
  for (const std::string& name : entries->names) {
    std::string seen;
    if (internal::NeedsAlias(name, view)) {
      if (aliases == nullptr)
        aliases = &internal::AliasesOf(*entries, view, known_.given).byHostName;
      auto alias = aliases->find(name);
      if (alias == aliases->end()) continue;
      seen = alias->second;
    } else {
      seen = internal::UpperDos(*internal::DosFormOfHostName(name));
    }
    if (MatchDosPattern(names, seen)) byDosName[seen].push_back(name);
  }
  for (auto& [seen, hostNames] : byDosName) {
    std::string chosen = hostNames.front();
    if (hostNames.size() > 1) {
      std::optional<std::string> opened = internal::FindEntry(*hostDirectory, seen, view, known_);
      if (!opened) continue;
      chosen = *opened;
    }
    found.emplace_back(chosen, seen);
  }
  std::reverse(found.begin(), found.end());  // taken from the back
  data.pending = std::move(found);
  data.directory = *hostDirectory;
  data.pattern = std::string(names);
  data.mask = mask;
  return findNext(data);
}

Error Dos::findNext(FindData& data) {
  constexpr std::uint8_t kNeedMask = attr::kHidden | attr::kSystem | attr::kDirectory;
  while (!data.pending.empty()) {
    auto [name, seen] = std::move(data.pending.back());
    data.pending.pop_back();
    std::string path = internal::Join(data.directory, name);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) continue;  // gone, or a dangling link
    std::uint8_t attributes = internal::ReadAttributes(path);
    // Hidden, system and directory entries only when the mask asks for them.
    if ((attributes & kNeedMask & ~data.mask) != 0) continue;
    data.name = seen;
    data.attributes = attributes;
    internal::PackDosTime(st.st_mtime, data.date, data.time);
    data.size = S_ISDIR(st.st_mode) ? 0
                : st.st_size > static_cast<off_t>(UINT32_MAX)
                    ? UINT32_MAX
                    : static_cast<std::uint32_t>(st.st_size);
    return Error::kOk;
  }
  data.name.clear();
  return Error::kNoMoreFiles;
}

}  // namespace dos
