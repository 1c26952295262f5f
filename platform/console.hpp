// The PC's display, keyboard, mouse and clock as the shell sees them. The video
// memory is the truth; a back end renders it (a terminal) or exposes it (tests).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/keys.hpp"
#include "platform/text_screen.hpp"

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  constexpr bool operator==(const Cell&) const = default;
};

constexpr int kScreenRows = 25;  // the shell's screen, and every text mode as it is set
constexpr int kScreenCols = 80;
// The tallest text screen: an 8-line font on 400 scan lines.
constexpr int kMaxScreenRows = 50;

// Text video modes: 0 and 1 are 40 columns, 2 and 3 are 80 colour, 7 is mono;
// 25 rows, or up to 50 where a program loads a smaller font.
struct VideoMemory {
  std::array<std::array<Cell, kScreenCols>, kMaxScreenRows> cells{};
  std::uint16_t mode = 3;
  int rows = kScreenRows;  // the rows shown, from the top of cells
  // Bit 7 of an attribute makes the character blink rather than its
  // background bright.
  bool blink = false;
  int cursorRow = 1;  // 1-based screen position of the hardware cursor
  int cursorCol = 1;
  bool cursorVisible = true;

  int columns() const { return (mode == 0 || mode == 1) ? 40 : 80; }
  Cell& at(int row, int col) { return cells[row - 1][col - 1]; }  // 1-based
  const Cell& at(int row, int col) const { return cells[row - 1][col - 1]; }
  void clear(std::uint8_t attr = 0x07) {
    for (auto& row : cells) row.fill(Cell{' ', attr});
  }
};

// The INT 33h-style mouse driver's state. Positions are 1-based text cells.
struct MouseState {
  bool present = false;
  int row = 13;  // a reset driver puts the pointer in the middle of the screen
  int col = 41;
  std::uint8_t buttons = 0;           // held now: bit 0 left, bit 1 right, bit 2 middle
  std::array<int, 3> presses{};       // presses since the last PressCount query
  std::array<int, 3> releases{};      // releases, counted as the presses are
  int showLevel = -1;                 // the software cursor is drawn while >= 0
  std::uint16_t screenMask = 0xFFFF;  // software text cursor: cell AND screen, XOR cursor
  std::uint16_t cursorMask = 0x7700;
  int wheel = 0;  // wheel steps not yet taken by the pick list: negative up, positive down
};

struct LocalTime {
  int year = 1980, month = 1, day = 1, weekday = 2;  // weekday 0 = Sunday
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

class Console {
 public:
  virtual ~Console() = default;

  VideoMemory& video() { return video_; }
  MouseState& mouse() { return mouse_; }

  // Sends what changed in video memory to the device.
  virtual void flush() = 0;
  // True when a key is waiting; never blocks, never consumes it. Also flushes.
  virtual bool keyWaiting() = 0;
  // Takes the next key, waiting for one. Mouse events that arrive meanwhile
  // update mouse(); a caller that also wants buttons uses waitEvent.
  virtual BiosKey readKey() = 0;
  // Waits until a key is waiting or a mouse event arrived, or the timeout
  // passed (-1: no timeout). Returns true when something arrived.
  virtual bool waitEvent(int timeout_ms) = 0;
  // Milliseconds since an arbitrary start, and a pause of the given length.
  virtual std::uint64_t nowMs() = 0;
  virtual void delayMs(int ms) = 0;
  virtual LocalTime localTime() = 0;
  // Hands the device to a child program in its normal state, and takes it back.
  virtual void suspend() = 0;
  virtual void resume() = 0;
  // Rings the bell (character 7 written to the screen).
  virtual void bell() {}
  // A text mode was set: the screen is the shell's again, whatever a child
  // left on the device.
  virtual void videoModeSet() {}
  // What the screen shows stays on the device after the program ends, as a
  // last message that the user's prompt follows.
  virtual void keepScreenAtEnd() {}
  // True once no key can come any more: the keys are read from a file or a
  // pipe that has ended.
  virtual bool keysEnded() { return false; }
  // A row of text (code page 437) that the screen scrolled off its top; a
  // terminal keeps such rows for its scrollback.
  virtual void scrolledOff(std::string_view row) { (void)row; }

  // The text screen (see text_screen.hpp): shown in place of the video
  // memory while on, at the device's size. While it is shown, a typed
  // character that code page 437 lacks comes as keys::kUnicode, and
  // keyText() tells which it was; waitEvent also returns when the device's
  // size changed.
  TextScreen& textScreen() { return text_; }
  const TextScreen& textScreen() const { return text_; }
  virtual void showTextScreen(bool on) { textShown_ = on; }
  bool textScreenShown() const { return textShown_; }
  virtual TextScreenSize deviceSize() { return TextScreenSize{}; }
  // The character of the last key that readKey gave, 0 when it had none.
  char32_t keyText() const { return keyText_; }

 protected:
  VideoMemory video_;
  MouseState mouse_;
  TextScreen text_;
  bool textShown_ = false;
  char32_t keyText_ = 0;
};
