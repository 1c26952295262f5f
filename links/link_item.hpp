// One linked item, byte for byte as the link file holds it.
#pragma once

#include "platform/pstring.hpp"

struct LinkItem {
  PString<12> DocumentName;
  PString<12> ProgramFileName;
  PString<40> DocumentDirectory;
  PString<40> ProgramDirectory;
  PString<25> ProgramParameters;
  PString<15> LinkPassword;
  PString<80> ProgramFullName;
  PString<1> SpaceAfterParameter;
};
static_assert(sizeof(LinkItem) == 233);

inline constexpr const char* kDefaultLinkFileName = "ZELMLINK.DBF";
