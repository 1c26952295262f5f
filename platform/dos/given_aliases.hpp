// The short aliases one run has given out. An alias made from a directory's
// entries alone would move when a name that sorts before it comes or goes
// (ZELMD~10 becoming ZELMD~9): a name kept from a listing, the program's own
// in its environment, would then lead elsewhere or nowhere. So a name keeps
// the alias it was first given for as long as the run lasts, and that alias
// is given to no other name of the directory, also after its name has gone
// (internal::AliasesOf, platform/dos/short_names.cpp, keeps them).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>

namespace dos {

struct GivenAliases {
  struct Directory {
    std::map<std::string, std::string> byHostName;  // host name to alias
    std::set<std::string> given;                    // every alias given here
  };
  // By the directory's device and inode, so that every path to it agrees,
  // and the name view.
  std::map<std::tuple<std::uint64_t, std::uint64_t, std::uint8_t>, Directory> directories;
};

}  // namespace dos
