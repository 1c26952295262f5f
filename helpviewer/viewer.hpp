// The help viewer's window: a text in a framed, scrolling window over the
// desktop, in the shell's look, with a search.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/toolkit/crt.hpp"

struct ViewerColours {
  std::uint8_t text = 0x07;
  std::uint8_t frame = 0x0F;
  std::uint8_t title = 0x4F;  // the title line and the window's header
  std::uint8_t hint = 0x70;   // the key line at the bottom
  std::uint8_t place = 0x0B;  // where in the text the window is
  std::uint8_t found = 0x4F;  // the text a search found
};
ViewerColours MonochromeViewerColours();

// The window's geometry: inside the frame, the lines of text shown.
constexpr int kViewLeft = 3, kViewTop = 3, kViewRight = 78, kViewBottom = 23;
constexpr int kTextWidth = kViewRight - kViewLeft - 1;
constexpr int kTextRows = kViewBottom - kViewTop - 1;

// A UTF-8 text (a byte that is not UTF-8 stands for itself in code page 437)
// as lines of code-page-437 bytes for the window: tabs to the next multiple
// of 8, other control characters as blanks, long lines wrapped at `width`.
std::vector<std::string> TextLines(std::string_view text, int width = kTextWidth);

// Shows the lines until Esc (or the right mouse button). Arrows move a line,
// PgUp/PgDn a page, Home/End to either end; "/" or F7 asks for a text to find
// and F3 or "n" finds it again, from the line after the top one, wrapping
// around, letters in either case.
void ViewText(Crt& crt, std::string_view header, std::string_view titleLine,
              const std::vector<std::string>& lines, const ViewerColours& colours);

// The line at or after `from` (wrapping around) that holds `text` in either
// case, and the column where it starts; false when no line does.
bool FindText(const std::vector<std::string>& lines, std::string_view text, int from, int& line,
              int& column);

// The shell's own help: keys, functions, files, settings, options.
std::string_view ShellHelpText();
