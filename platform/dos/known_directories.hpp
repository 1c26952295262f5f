// What one run knows of the host directories it has looked DOS names up in:
// the aliases it has given (given_aliases.hpp), and the entries it last read
// of each directory. A name that is no host name as it stands (an alias, a
// name in another letter case, a name that is not there) is looked for among
// a directory's entries; a program that opens such a name for every line of
// a batch file would read a crowded directory hundreds of times. The entries
// read are kept with what the directory's status was then, and read again
// only when that status has changed (internal::ReadDirectory,
// platform/dos/directory_entries.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/given_aliases.hpp"

namespace dos {

struct DirectoryEntries {
  // The directory's status when it was read: every change of its entries
  // moves its change time, or gives another directory at the path.
  std::uint64_t device = 0, inode = 0, size = 0, links = 0;
  std::int64_t modifiedNs = 0, changedNs = 0;
  // Whether a later change shows in the times for certain: they were older
  // than the clock's tick when the directory was read. A change made in the
  // tick of the one before could leave them as they were, so until then the
  // entries are read again on every use.
  bool settled = false;
  std::vector<std::string> names;                // host names, in directory order
  std::map<std::string, std::string> byDosForm;  // upper-case DOS form to the first such name
  // Per name view: host name to alias, and alias to host name.
  struct Aliases {
    std::map<std::string, std::string> byHostName;
    std::map<std::string, std::string> byAlias;
  };
  std::array<std::optional<Aliases>, 2> aliases;
  std::uint64_t lastUse = 0;
};

struct KnownDirectories {
  GivenAliases given;
  std::map<std::string, DirectoryEntries> byHostPath;
  std::uint64_t uses = 0;
  // Directories read so far: for tests that a lookup needs no read.
  std::uint64_t reads = 0;
};

}  // namespace dos
