// Screen operations of the text-mode toolkit over the console: the active
// window, cursor, colours, clearing, line output, fast writes, frames, saved
// screen areas, cursor shapes, video modes, keys and the mouse driver calls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.hpp"

struct WindowRect {
  int left = 1, top = 1, right = 80, bottom = 25;  // 1-based screen cells, inclusive
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};

// The window state that framed windows save and restore.
struct WindowState {
  WindowRect rect;
  int cursorCol = 1;  // within the window, 1-based
  int cursorRow = 1;
  std::uint8_t textAttr = 0x07;
};

// Eight frame characters, in the order upper left, top, upper right, left,
// right, lower left, bottom, lower right.
using FrameChars = std::array<std::uint8_t, 8>;
constexpr FrameChars kSingleFrame{0xDA, 0xC4, 0xBF, 0xB3, 0xB3, 0xC0, 0xC4, 0xD9};
constexpr FrameChars kDoubleFrame{0xC9, 0xCD, 0xBB, 0xBA, 0xBA, 0xC8, 0xCD, 0xBC};

// Where the mouse buttons count as keys, and whether lists take the mouse.
struct MouseSwitches {
  bool pickListMouse = false;        // the pick list takes clicks and the wheel
  bool pickListKeyOrButton = false;  // the pick list's key reader also takes buttons
  bool entryKeyOrButton = false;     // the entry screen's key reader also takes buttons
  bool lineEditKeyOrButton = false;  // the line editor's key reader also takes buttons
};

class Crt {
 public:
  explicit Crt(Console& console) : console_(console) {}
  Console& console() { return console_; }
  VideoMemory& video() { return console_.video(); }

  // --- Window and cursor ---------------------------------------------------
  void setWindow(int left, int top, int right, int bottom);
  void fullScreen() { setWindow(1, 1, video().columns(), kScreenRows); }
  const WindowRect& window() const { return state_.rect; }
  WindowState saveState() const { return state_; }
  void restoreState(const WindowState& state);
  void gotoXY(int col, int row);  // within the window
  int whereX() const { return state_.cursorCol; }
  int whereY() const { return state_.cursorRow; }

  // --- Colours ---------------------------------------------------------------
  void setTextAttr(std::uint8_t attr) { state_.textAttr = attr; }
  std::uint8_t textAttr() const { return state_.textAttr; }
  void textColor(std::uint8_t colour);       // keeps the background; 16+ sets blink
  void textBackground(std::uint8_t colour);  // keeps the foreground

  // --- Clearing and line output ------------------------------------------------
  void clearWindow();                           // blanks in the text attribute, cursor to 1,1
  void clearWindowWith(std::uint8_t fillChar);  // once with another fill character
  void clearToEndOfLine();
  void write(std::string_view text);  // at the cursor, wrapping and scrolling in the window
  void writeLine(std::string_view text = {});
  void newLine();

  // --- Direct video --------------------------------------------------------------
  // Writes text at a screen position in an attribute, without moving the cursor;
  // text past the last column is dropped.
  void fastWrite(std::string_view text, int row, int col, std::uint8_t attr);
  void fillRect(const WindowRect& r, Cell cell);
  std::vector<Cell> saveRect(const WindowRect& r) const;
  void restoreRect(const WindowRect& r, const std::vector<Cell>& cells);
  // Saves into caller-provided storage of r.width() * r.height() cells.
  void saveRectTo(const WindowRect& r, Cell* cells) const;
  void restoreRectFrom(const WindowRect& r, const Cell* cells);
  void drawFrame(const WindowRect& r, const FrameChars& chars, std::uint8_t attr);

  // --- Cursor shape and video mode ------------------------------------------------
  void hiddenCursor();
  void normalCursor();
  void setVideoMode(std::uint16_t mode);  // clears the screen
  std::uint16_t videoMode() const { return console_.video().mode; }

  // --- Keys, time -------------------------------------------------------------------
  bool keyPressed() { return console_.keyWaiting(); }
  BiosKey readKey();  // flushes the screen first
  // Waits for a key or a mouse button: left is Enter, right and middle are Esc,
  // left and right together are F1.
  BiosKey readKeyOrButton();
  void delay(int ms) { console_.delayMs(ms); }
  // Time of day as text in the country format, "hh:mm:ss".
  std::string timeText();
  void flush() { console_.flush(); }

  // --- Mouse driver ----------------------------------------------------------------
  bool mousePresent() const { return console_.mouse().present; }
  void mouseReset();
  void mouseShow();
  void mouseHide();
  void mouseTextCursor(std::uint16_t screenMask, std::uint16_t cursorMask);
  // Presses of a button (0 left, 1 right, 2 middle) since the last call.
  int mousePresses(int button);

  MouseSwitches mouse;
  // The frame characters that the pick list and other framed toolkit pieces use.
  FrameChars frameChars = kSingleFrame;
  // Keys that every entry screen also takes as finish (start-up adds F2 and Alt S).
  std::vector<BiosKey> entryFinishKeys;

 private:
  void scrollUp();
  Console& console_;
  WindowState state_;
};
