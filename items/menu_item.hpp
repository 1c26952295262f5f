// One menu item, byte for byte as its *.ZLM file holds it.
#pragma once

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
static_assert(sizeof(MenuItem) == 141);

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
