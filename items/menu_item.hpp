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
