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

// Every length byte at most its field's capacity, before the record is written.
inline void ClampLengths(LinkItem& item) {
  item.DocumentName.clampLength();
  item.ProgramFileName.clampLength();
  item.DocumentDirectory.clampLength();
  item.ProgramDirectory.clampLength();
  item.ProgramParameters.clampLength();
  item.LinkPassword.clampLength();
  item.ProgramFullName.clampLength();
  item.SpaceAfterParameter.clampLength();
}

inline constexpr const char* kDefaultLinkFileName = "ZELMLINK.DBF";
