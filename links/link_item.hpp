// One linked item, byte for byte as the link file holds it.
#pragma once

#include <cstddef>
#include <type_traits>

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
// The file's layout: every field at its offset, the record its bytes.
static_assert(sizeof(LinkItem) == 233);
static_assert(std::is_trivially_copyable_v<LinkItem> && std::is_standard_layout_v<LinkItem>);
static_assert(offsetof(LinkItem, DocumentName) == 0);
static_assert(offsetof(LinkItem, ProgramFileName) == 13);
static_assert(offsetof(LinkItem, DocumentDirectory) == 26);
static_assert(offsetof(LinkItem, ProgramDirectory) == 67);
static_assert(offsetof(LinkItem, ProgramParameters) == 108);
static_assert(offsetof(LinkItem, LinkPassword) == 134);
static_assert(offsetof(LinkItem, ProgramFullName) == 150);
static_assert(offsetof(LinkItem, SpaceAfterParameter) == 231);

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
