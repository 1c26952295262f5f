// The help viewer's window: a text on the whole terminal, its title on the
// top row and its place and keys on the bottom one, with a search.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/byte_source.hpp"
#include "platform/toolkit/crt.hpp"

struct ViewerColours {
  std::uint8_t text = 0x07;
  std::uint8_t title = 0x4F;    // the title row
  std::uint8_t hint = 0x70;     // the key line at the bottom
  std::uint8_t place = 0x0B;    // where in the text the window is; line numbers, `~`
  std::uint8_t found = 0x4F;    // the text a search found, and notices
  std::uint8_t current = 0x2F;  // the match the last search went to
  std::uint8_t currentStyle = 0;
};
ViewerColours MonochromeViewerColours();

struct ViewerOptions {
  bool lineNumbers = false;  // each line's number before its first row
  // Stops the program as a job (Ctrl+Z) and returns once it goes on; none:
  // Ctrl+Z does nothing.
  std::function<void()> stopAsJob;
};

// Shows the text on the console's text screen, at the device's size and
// following its changes, until q, Q, Esc or the right mouse button. The text
// is read as it is shown; the keys are those of ViewerKeysText. A read that
// takes long (End, a search, a pipe's writer that is slow) shows its
// progress on the status line, and any key stops it.
void ViewText(Crt& crt, std::string_view header, std::string_view titleLine, ByteSource& source,
              const ViewerColours& colours, const ViewerOptions& options = {});

// The shell's own help: keys, functions, files, settings, options.
std::string_view ShellHelpText();
// The viewer's keys, as `h` shows them.
std::string_view ViewerKeysText();
