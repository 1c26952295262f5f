// The help viewer's window: a text in a framed, scrolling window over the
// desktop, in the shell's look, with a search.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/byte_source.hpp"
#include "platform/toolkit/crt.hpp"

struct ViewerColours {
  std::uint8_t text = 0x07;
  std::uint8_t frame = 0x0F;
  std::uint8_t title = 0x4F;  // the title line and the window's header
  std::uint8_t hint = 0x70;   // the key line at the bottom
  std::uint8_t place = 0x0B;  // where in the text the window is
  std::uint8_t found = 0x4F;  // the text a search found, and notices
};
ViewerColours MonochromeViewerColours();

// The window's geometry: inside the frame, the lines of text shown.
constexpr int kViewLeft = 3, kViewTop = 3, kViewRight = 78, kViewBottom = 23;
constexpr int kTextWidth = kViewRight - kViewLeft - 1;
constexpr int kTextRows = kViewBottom - kViewTop - 1;

// Shows the text until q, Q, Esc or the right mouse button. The text is read
// as it is shown; the keys are those of ViewerKeysText. A read that takes
// long (End, a search, a pipe's writer that is slow) shows its progress on
// the status line, and any key stops it.
void ViewText(Crt& crt, std::string_view header, std::string_view titleLine, ByteSource& source,
              const ViewerColours& colours);

// The shell's own help: keys, functions, files, settings, options.
std::string_view ShellHelpText();
// The viewer's keys, as `h` shows them.
std::string_view ViewerKeysText();
