// One menu item, byte for byte as its *.ZLM file holds it.
#pragma once

#include <cstddef>
#include <type_traits>

#include "platform/pstring.hpp"

struct MenuItem {
  PString<8> Title;
  PString<8> ProgramName;
  PString<13> ProgramFile;
  PString<20> Password;
  PString<3> Extension;
  PString<40> ProgramPath;
  PString<40> Parameters;
  PString<1> PauseOnReturn;
};
// The file's layout: every field at its offset, the record its bytes.
static_assert(sizeof(MenuItem) == 141);
static_assert(std::is_trivially_copyable_v<MenuItem> && std::is_standard_layout_v<MenuItem>);
static_assert(offsetof(MenuItem, Title) == 0);
static_assert(offsetof(MenuItem, ProgramName) == 9);
static_assert(offsetof(MenuItem, ProgramFile) == 18);
static_assert(offsetof(MenuItem, Password) == 32);
static_assert(offsetof(MenuItem, Extension) == 53);
static_assert(offsetof(MenuItem, ProgramPath) == 57);
static_assert(offsetof(MenuItem, Parameters) == 98);
static_assert(offsetof(MenuItem, PauseOnReturn) == 139);

// Every length byte at most its field's capacity, before the record is written.
inline void ClampLengths(MenuItem& item) {
  item.Title.clampLength();
  item.ProgramName.clampLength();
  item.ProgramFile.clampLength();
  item.Password.clampLength();
  item.Extension.clampLength();
  item.ProgramPath.clampLength();
  item.Parameters.clampLength();
  item.PauseOnReturn.clampLength();
}
