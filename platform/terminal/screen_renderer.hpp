// Draws the video memory on an ANSI terminal. A front copy holds what the
// terminal shows; a render sends only the cells that differ from it, moving
// the cursor and changing colours only where it must.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/console.hpp"
#include "platform/text_screen.hpp"

struct TerminalSize {
  int rows = kScreenRows;
  int cols = kScreenCols;
  constexpr bool operator==(const TerminalSize&) const = default;
};

// How an attribute looks on the terminal: SGR colour numbers in colour mode,
// the MDA's renditions in monochrome mode.
struct Look {
  int fg = 37;  // SGR foreground (30-37, 90-97); 0 in monochrome
  int bg = 40;  // SGR background (40-47, 100-107); 0 in monochrome
  bool bold = false;
  bool underline = false;
  bool reverse = false;
  bool hidden = false;  // the character is not shown
  bool blink = false;
  constexpr bool operator==(const Look&) const = default;
};

// With blink, bit 7 of the attribute makes the character blink; without,
// it makes the background bright (colour) or does nothing (monochrome).
Look LookOf(std::uint8_t attr, bool monochrome, bool blink = false);
// The SGR sequence that changes the terminal from one look to another; from
// an unknown look it starts with a reset. Empty when nothing changes.
std::string SgrChange(const std::optional<Look>& from, const Look& to);

// How characters reach the terminal: UTF-8, or (a locale that is not UTF-8)
// no byte above 127, with the line, box, shade and block characters in the
// terminal's alternate character set and the rest as ASCII look-alikes.
struct Charset {
  bool utf8 = true;
  std::string enable;             // terminfo enacs: makes the alternate set selectable
  std::string enterAlternate;     // terminfo smacs; empty: no alternate set
  std::string leaveAlternate;     // rmacs
  std::array<char, 128> lines{};  // VT100 line drawing code -> the terminal's byte, or 0
};
// The 7-bit character set from terminfo's acsc, smacs, rmacs and enacs.
Charset AlternateCharset(std::string_view acsc, std::string_view smacs, std::string_view rmacs,
                         std::string_view enacs = {});

// The screen as plain lines of text, for the normal screen after a program
// has ended: the rows down to the last one with a character on it, each
// without its trailing blanks, in UTF-8 or (utf8 false) ASCII look-alikes.
std::string ScreenAsText(const VideoMemory& video, bool utf8);
// One row of code page 437 text the same way, with its line end.
std::string RowAsText(std::string_view row, bool utf8);

class ScreenRenderer {
 public:
  explicit ScreenRenderer(bool monochrome, Charset charset = {})
      : monochrome_(monochrome), charset_(std::move(charset)) {}

  // The next render clears the terminal and draws every cell.
  void invalidate();
  // Takes the device's screen as showing the video memory, so that the next
  // render draws only what changes from it (a prompt over a child's output).
  void adopt(const VideoMemory& video);
  // Appends to out the bytes that make the terminal show the video memory,
  // with the mouse's software cursor drawn over the cell under the pointer.
  void render(const VideoMemory& video, const MouseState& mouse, TerminalSize size,
              std::string& out);
  // The same for a text screen, drawn from the top left as far as the
  // terminal's size allows: each row that changed, whole; another size of
  // either draws every row.
  void renderText(const TextScreen& screen, TerminalSize size, std::string& out);
  bool showsNotice() const { return notice_; }
  // On the normal screen the PC's normal colours (light grey on black) are
  // the terminal's own: a light terminal shows no black bands there.
  void useTerminalDefaults(bool on) { terminalDefaults_ = on; }

 private:
  Cell shown(const VideoMemory& video, const MouseState& mouse, int row, int col) const;
  void moveTo(int row, int termCol, std::string& out);
  void drawCell(int row, int col, Cell cell, int width, std::string& out);
  void drawGlyph(std::uint8_t ch, std::string& out);
  void leaveAlternate(std::string& out);
  void renderNotice(TerminalSize size, int rows, std::string& out);
  void placeCursor(const VideoMemory& video, int width, std::string& out);
  Look lookOf(std::uint8_t attr) const;
  static constexpr std::uint8_t kNormalAttr = 0x07;

  bool monochrome_;
  bool terminalDefaults_ = false;
  Charset charset_;
  bool alternate_ = false;  // the alternate character set is selected
  decltype(VideoMemory::cells) front_{};
  bool frontValid_ = false;
  int frontColumns_ = 0;  // the video mode's columns when front_ was drawn
  int frontRows_ = 0;     // and its rows
  bool blink_ = false;    // how bit 7 was drawn in front_
  bool notice_ = false;
  TerminalSize noticeSize_{};
  int noticeRows_ = 0;  // the rows the notice asked for
  int termRow_ = -1;    // the terminal's cursor, 0-based; -1 when unknown
  int termCol_ = -1;
  std::optional<Look> pen_;
  int cursorShown_ = -1;  // the hardware cursor: 1 shown, 0 hidden, -1 unknown
  // What the terminal shows of a text screen's row: a hash of its cells, and
  // how far it has cells other than the blanks that end it.
  struct ShownRow {
    std::uint64_t hash = 0;
    int extent = 0;
    std::uint8_t blankAttr = 0;
  };
  std::vector<ShownRow> textRows_;
  TextScreenSize textFrontSize_{0, 0};
  TerminalSize textTermSize_{0, 0};
};
