/*
 * Derives the shell's display settings from the adapter number and formats the date line. The
 * number selects a name, the name decides whether the display is monochrome, and that picks the
 * attributes stored in the shell's colour scheme.
 */
#include "screen/colours.hpp"

#include <cstdio>

#include "startup/shell.hpp"

namespace {
constexpr const char* kAdapterNames[] = {"",        "CGA",          "MCGA",     "EGA",
                                         "EGA 64",  "EGA/VGA MONO", "IBM 8514", "MONO HERCULES",
                                         "ATT 400", "VGA",          "PC 3270"};
constexpr const char* kDayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};
}  // namespace

std::string AdapterName(const Shell& shell) {
  int driver = shell.machine.adapterDriver;
  // Numbers outside the table give an empty name, which IsMonochrome treats as colour.
  if (driver < 1 || driver > 10) return {};
  return kAdapterNames[driver];
}

bool IsMonochrome(const Shell& shell) {
  std::string name = AdapterName(shell);
  // Compares the table's text, so respelling either name there must be matched here.
  return name == "MONO HERCULES" || name == "EGA/VGA MONO";
}

void ChooseColourScheme(Shell& shell) {
  ColourScheme& c = shell.colours;
  if (IsMonochrome(shell)) {
    c.HighlightAttr = 112;
    c.PromptAttr = 112;
    c.ItemListColours = {112, 48, 112, 14, 14, 112};
  } else {
    c.HighlightAttr = 79;
    c.PromptAttr = 27;
    c.ItemListColours = {7, 15, 79, 79, 14, 112};
  }
}

std::string DateLine(const Shell& shell) {
  LocalTime t = shell.machine.console.localTime();
  // A weekday outside 0 to 6 would index past the table; it reads as Sunday instead.
  int weekday = t.weekday >= 0 && t.weekday <= 6 ? t.weekday : 0;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s %02d-%02d-%d", kDayNames[weekday], t.day, t.month, t.year);
  return Cut(buf, 35);
}
