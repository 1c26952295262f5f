// The short aliases one run has given out. An alias made from a directory's
// entries alone would move when a name that sorts before it comes or goes
// (ZELMD~10 becoming ZELMD~9): a name kept from a listing, the program's own
// in its environment, would then lead elsewhere or nowhere. So a name keeps
// the alias it was first given for as long as the run lasts, and that alias
// is given to no other name of the directory, also after its name has gone.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>

namespace dos {

namespace internal {
enum class NameView : std::uint8_t;
}

class GivenAliases {
 public:
  // The aliases of the entries of a host directory that need one in the
  // view: host name to alias (upper case). The first time a directory is
  // read its names get the first free "BASE~N.EXT" in byte order; a name
  // seen later gets the first one free of the directory's names and of
  // every alias given there before.
  std::map<std::string, std::string> of(const std::string& directory, internal::NameView view);

 private:
  struct Directory {
    std::map<std::string, std::string> byHostName;
    std::set<std::string> given;
  };
  // By the directory's device and inode, so that every path to it agrees,
  // and the view.
  std::map<std::tuple<std::uint64_t, std::uint64_t, std::uint8_t>, Directory> directories_;
};

}  // namespace dos
