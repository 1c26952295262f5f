// Helpers shared by the DOS services' source files: host names, case folding,
// and the translation of host errors into DOS codes.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ascii.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/dos_rules.hpp"
#include "platform/dos/known_directories.hpp"
#include "platform/host/host_files.hpp"

namespace dos::internal {

// A DOS name as DOS reads it: up to its first NUL, as an ASCIIZ string ends.
std::string_view AsciiZ(std::string_view dosPath);

inline bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}
inline bool IsDriveLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

using dos::FromErrno;
using dos::HostFormOfDosName;
using dos::ProgramSearchPlaces;

using ::UpperAscii;

// Host names are UTF-8; the DOS side sees them in code page 437. The DOS form
// of a host name, or nothing when the name is not UTF-8 or holds a character
// that code page 437 lacks: such a name is invisible rather than wrong.
// Slashes pass through, so a host path below a drive's root converts whole.
std::optional<std::string> DosFormOfHostName(std::string_view hostName);
// Letter case as DOS has it in code page 437: a-z and the accented letters
// with an upper-case form in the code page (é and É, ü and Ü, ...).
std::string UpperDos(std::string_view dosName);
bool EqualNoCaseDos(std::string_view a, std::string_view b);
std::string Join(const std::string& directory, std::string_view name);

// Which names the DOS side sees as they are: the shell's long view, or the
// short (8.3) view of DOS programs.
enum class NameView : std::uint8_t { kLong, kShort };
// Whether a DOS name (code page 437) is a valid 8.3 name.
bool FitsShortName(std::string_view dosName);
// Whether the DOS side sees a host name only through an alias: it has no DOS
// form, or one a DOS path cannot carry, or (short view) no 8.3 form.
bool NeedsAlias(std::string_view hostName, NameView view);
// The entries of a host directory: those read before when its status
// (identity, size, links, change times) is as it was then and the times were
// settled, else read now. Null when it cannot be read. The pointer holds
// until the next call.
DirectoryEntries* ReadDirectory(const std::string& directory, KnownDirectories& known);
// The aliases of the entries of a directory that need one in the view:
// host name to alias, upper case, unique in the directory. The first time
// the run reads a directory its names get the first free "BASE~N.EXT" in
// byte order; a name seen later gets the first one free of the directory's
// names and of every alias given there before; `given` keeps them.
const DirectoryEntries::Aliases& AliasesOf(DirectoryEntries& entries, NameView view,
                                           GivenAliases& given);
// The same for the host directory `directory`; none when it cannot be read.
const std::map<std::string, std::string>& DirectoryAliases(const std::string& directory,
                                                           NameView view, KnownDirectories& known);
// The DOS name of one entry of `directory`, upper case: its alias (as the
// run has given it) or its DOS form (also when no such entry is there);
// nothing when the DOS side cannot see it (another entry that differs only
// in letter case is the one its name finds).
std::optional<std::string> DosNameOfEntry(const std::string& directory, const std::string& hostName,
                                          NameView view, KnownDirectories& known);

// Finds the DOS name `name` in the host directory and gives the host name:
// the exact name when it exists, else the first entry in directory order
// whose DOS form differs only in letter case, else the entry of that alias.
std::optional<std::string> FindEntry(const std::string& directory, std::string_view name,
                                     NameView view, KnownDirectories& known);

// An absolute host path with "." and ".." applied (platform/host/host_files).
using host_files::Normalize;

// A host time (seconds since 1970) as DOS packs a file's date and time, in
// local time: years before 1980 show as 1980-01-01 0:00, after 2107 as 2107.
void PackDosTime(std::int64_t seconds, std::uint16_t& date, std::uint16_t& time);
// The host time of a packed DOS date and time, read as local time; nothing
// for a date or time that does not exist (month 13, 25 o'clock).
std::optional<std::int64_t> UnpackDosTime(std::uint16_t date, std::uint16_t time);
// Whether a host file has 4 GiB or more: too big for a DOS file.
inline bool BeyondDosSize(const struct ::stat& st) {
  return st.st_size > static_cast<decltype(st.st_size)>(UINT32_MAX);
}

// Attribute byte of an existing host file or directory.
std::uint8_t ReadAttributes(const std::string& hostPath);
// The attribute word kept in user.DOSATTRIB, in its text or binary form.
std::optional<std::uint8_t> ParseDosAttrib(std::string_view value);

// Splits a host-style "NAME=value" environment entry.
std::string_view EnvName(std::string_view entry);
// The DOS environment made from the host's, in code page 437: names in upper case, PATH and
// COMSPEC in DOS form.
std::vector<std::string> TranslateEnvironment(const Dos& dos,
                                              const std::vector<std::string>& hostEnvironment);

}  // namespace dos::internal
