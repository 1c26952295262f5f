// Short aliases: how the DOS side sees a host name that it cannot hold as it
// is. In the long view (the shell's) that is a name with no code-page-437
// form or with a character a DOS path cannot carry; in the short view (DOS
// programs') also every name that is no valid 8.3 name.
//
// The aliases of a directory follow from its entries: the names that need
// one are taken in byte order, and each gets the first "BASE~N.EXT" not yet
// taken by a name of the directory or an earlier alias. The same entries
// give the same aliases on every run; within a run a name keeps its alias
// while the directory's other entries come and go (given_aliases.hpp).

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>

#include "platform/cp437.hpp"
#include "platform/dos/dos_internal.hpp"
#include "platform/dos/dos_names.hpp"

namespace dos::internal {

namespace {

// Characters of a long name that an alias shows as '_'.
constexpr std::string_view kShownAsUnderscore = "+,;=[]";

bool HoldsAny(std::string_view name, std::string_view set) {
  return name.find_first_of(set) != std::string_view::npos;
}

bool HoldsControl(std::string_view name) {
  return std::any_of(name.begin(), name.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

bool FitsField(std::string_view field, std::size_t most) {
  return !field.empty() && field.size() <= most &&
         std::all_of(field.begin(), field.end(), InShortName);
}

// One character of an alias: a byte of code page 437 in upper case, '_' for
// a few that DOS refuses, or nothing.
void AppendAliasChar(std::string& out, std::string_view character) {
  std::optional<std::string> form = DosFormOfHostName(character);
  if (!form || form->size() != 1) return;
  char c = (*form)[0];
  if (kShownAsUnderscore.find(c) != std::string_view::npos) {
    out += '_';
  } else if (InShortName(c)) {
    out += UpperDos(*form);
  }
}

// The characters of a host name part that an alias can show, in upper case.
// Bytes that are no UTF-8 are skipped.
std::string AliasChars(std::string_view part, std::size_t most) {
  std::string out;
  std::size_t at = 0;
  while (at < part.size() && out.size() < most) {
    auto lead = static_cast<unsigned char>(part[at]);
    std::size_t length = (lead & 0xE0) == 0xC0   ? 2
                         : (lead & 0xF0) == 0xE0 ? 3
                         : (lead & 0xF8) == 0xF0 ? 4
                                                 : 1;
    if (at + length > part.size()) length = 1;
    AppendAliasChar(out, part.substr(at, length));
    at += length;
  }
  return out;
}

// Four hex digits that stand for a name of which no character can be shown.
std::string NameHash(std::string_view hostName) {
  std::uint32_t hash = 2166136261u;
  for (char c : hostName) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  char text[8];
  std::snprintf(text, sizeof text, "%04X", (hash ^ (hash >> 16)) & 0xFFFFu);
  return text;
}

// The base and extension an alias is made of: the name's showable
// characters before its last dot (leading dots do not count), and up to
// three after it.
std::pair<std::string, std::string> AliasBasis(std::string_view hostName) {
  std::string_view name = hostName;
  while (!name.empty() && name.front() == '.') name.remove_prefix(1);
  std::size_t dot = name.rfind('.');
  std::string_view base = dot == std::string_view::npos ? name : name.substr(0, dot);
  std::string_view extension = dot == std::string_view::npos ? "" : name.substr(dot + 1);
  std::string shownBase = AliasChars(base, 8);
  if (shownBase.empty()) shownBase = NameHash(hostName);
  return {shownBase, AliasChars(extension, 3)};
}

// One alias: the base cut to leave room for "~N", the extension after it.
std::string AliasOf(std::string_view base, std::string_view extension, unsigned n) {
  std::string tail(1, '~');
  tail += std::to_string(n);
  std::string alias(base.substr(0, 8 - tail.size()));
  alias += tail;
  if (!extension.empty()) {
    alias += '.';
    alias += extension;
  }
  return alias;
}

}  // namespace

bool FitsShortName(std::string_view dosName) {
  if (dosName == "." || dosName == "..") return true;
  std::size_t dot = dosName.find('.');
  if (dot == std::string_view::npos) return FitsField(dosName, 8);
  return FitsField(dosName.substr(0, dot), 8) && FitsField(dosName.substr(dot + 1), 3);
}

bool NeedsAlias(std::string_view hostName, NameView view) {
  std::optional<std::string> form = DosFormOfHostName(hostName);
  if (!form || form->empty() || HoldsAny(*form, kNeverInNames) || HoldsControl(*form)) return true;
  return view == NameView::kShort && !FitsShortName(*form);
}

const DirectoryEntries::Aliases& AliasesOf(DirectoryEntries& entries, NameView view,
                                           GivenAliases& given) {
  std::optional<DirectoryEntries::Aliases>& made = entries.aliases[static_cast<std::size_t>(view)];
  if (made) return *made;
  made.emplace();
  std::set<std::string> taken;
  std::vector<std::string> needing;
  for (const std::string& name : entries.names) {
    if (NeedsAlias(name, view)) {
      needing.push_back(name);
    } else {
      taken.insert(UpperDos(*DosFormOfHostName(name)));
    }
  }
  std::sort(needing.begin(), needing.end());
  GivenAliases::Directory& here =
      given.directories[{entries.device, entries.inode, static_cast<std::uint8_t>(view)}];
  std::map<std::string, std::string>& aliases = made->byHostName;
  for (const std::string& name : needing) {
    auto kept = here.byHostName.find(name);
    if (kept != here.byHostName.end()) aliases[name] = kept->second;
  }
  for (const std::string& name : needing) {
    if (aliases.count(name) != 0) continue;
    auto [base, extension] = AliasBasis(name);
    for (unsigned n = 1;; ++n) {
      std::string alias = AliasOf(base, extension, n);
      if (taken.count(alias) != 0 || !here.given.insert(alias).second) continue;
      here.byHostName[name] = alias;
      aliases[name] = alias;
      break;
    }
  }
  for (const auto& [name, alias] : aliases) made->byAlias[alias] = name;
  return *made;
}

const std::map<std::string, std::string>& DirectoryAliases(const std::string& directory,
                                                           NameView view, KnownDirectories& known) {
  static const std::map<std::string, std::string> kNone;
  DirectoryEntries* entries = ReadDirectory(directory, known);
  if (entries == nullptr) return kNone;
  return AliasesOf(*entries, view, known.given).byHostName;
}

}  // namespace dos::internal
