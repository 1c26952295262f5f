/*
 * Draws text, fills and frames straight into the console's video memory and keeps a text window
 * with its own cursor and attribute on top of it. Window output such as write works from state_,
 * and gotoXY turns the window cursor into the screen cursor; fastWrite, the rectangle calls and
 * drawFrame take screen coordinates and leave state_ as it is. Drawing changes memory only, so the
 * key readers flush before they wait. The mouse calls change the console's MouseState, which the
 * entry screen also reads and restores.
 */
#include "platform/toolkit/crt.hpp"

#include <algorithm>
#include <cstdio>

void Crt::setWindow(int left, int top, int right, int bottom) {
  int cols = video().columns();
  left = std::clamp(left, 1, cols);
  // Clamping against the already clamped left keeps the window at least one cell wide: left 70
  // with right 60 gives columns 70 to 70.
  right = std::clamp(right, left, cols);
  top = std::clamp(top, 1, kScreenRows);
  bottom = std::clamp(bottom, top, kScreenRows);
  state_.rect = WindowRect{left, top, right, bottom};
  gotoXY(1, 1);
}

void Crt::restoreState(const WindowState& state) {
  state_ = state;
  gotoXY(state.cursorCol, state.cursorRow);
}

void Crt::gotoXY(int col, int row) {
  const WindowRect& r = state_.rect;
  // A position outside the window is ignored, not clamped, so both cursors stay where they were.
  if (col < 1 || row < 1 || col > r.width() || row > r.height()) return;
  state_.cursorCol = col;
  state_.cursorRow = row;
  // With left at 10, window column 3 is screen column 12.
  video().cursorCol = r.left + col - 1;
  video().cursorRow = r.top + row - 1;
}

void Crt::textColor(std::uint8_t colour) {
  // Bit 4 of the colour becomes the attribute's bit 7: colour 0x1E over attribute 0x17 gives 0x9E.
  // A colour below 16 turns blinking off.
  std::uint8_t blink = (colour & 0x10) ? 0x80 : 0;
  state_.textAttr = static_cast<std::uint8_t>((state_.textAttr & 0x70) | (colour & 0x0F) | blink);
}

void Crt::textBackground(std::uint8_t colour) {
  // The mask 0x8F keeps blink and foreground, so background 4 over 0x07 gives 0x47.
  state_.textAttr = static_cast<std::uint8_t>((state_.textAttr & 0x8F) | ((colour & 0x07) << 4));
}

void Crt::clearWindow() {
  clearWindowWith(' ');
}

void Crt::clearWindowWith(std::uint8_t fillChar) {
  fillRect(state_.rect, Cell{fillChar, state_.textAttr});
  gotoXY(1, 1);
}

void Crt::clearToEndOfLine() {
  const WindowRect& r = state_.rect;
  int row = r.top + state_.cursorRow - 1;
  // Starts at the cursor's own cell; the cursor does not move.
  for (int c = r.left + state_.cursorCol - 1; c <= r.right; ++c) {
    video().at(row, c) = Cell{' ', state_.textAttr};
  }
}

void Crt::scrollUp() {
  const WindowRect& r = state_.rect;
  // Goes top down, so each row is copied before it is overwritten.
  for (int row = r.top; row < r.bottom; ++row) {
    for (int c = r.left; c <= r.right; ++c) video().at(row, c) = video().at(row + 1, c);
  }
  for (int c = r.left; c <= r.right; ++c) video().at(r.bottom, c) = Cell{' ', state_.textAttr};
}

void Crt::newLine() {
  int row = state_.cursorRow + 1;
  if (row > state_.rect.height()) {
    scrollUp();
    // On the bottom row the text moves up and the cursor stays on that row.
    row = state_.rect.height();
  }
  gotoXY(1, row);
}

void Crt::write(std::string_view text) {
  const WindowRect& r = state_.rect;
  for (char ch : text) {
    auto c = static_cast<std::uint8_t>(ch);
    if (c == 13) {
      gotoXY(1, state_.cursorRow);
      continue;
    }
    if (c == 10) {
      // A line feed also returns to column 1, so CR LF advances just one row.
      newLine();
      continue;
    }
    if (c == 7) {
      console_.bell();
      continue;
    }
    video().at(r.top + state_.cursorRow - 1, r.left + state_.cursorCol - 1) =
        Cell{c, state_.textAttr};
    if (state_.cursorCol < r.width()) {
      gotoXY(state_.cursorCol + 1, state_.cursorRow);
    } else {
      // Wraps as soon as the last column is filled, so a character in the bottom right cell
      // scrolls the window at once.
      newLine();
    }
  }
}

void Crt::writeLine(std::string_view text) {
  write(text);
  newLine();
}

void Crt::fastWrite(std::string_view text, int row, int col, std::uint8_t attr) {
  if (row < 1 || row > kScreenRows) return;
  int cols = video().columns();
  for (char ch : text) {
    if (col > cols) break;
    // Characters left of the screen are skipped but still counted: "ABCD" at column -1 shows C in
    // column 1.
    if (col >= 1) video().at(row, col) = Cell{static_cast<std::uint8_t>(ch), attr};
    ++col;
  }
}

void Crt::fillRect(const WindowRect& r, Cell cell) {
  for (int row = std::max(1, r.top); row <= std::min(kScreenRows, r.bottom); ++row) {
    for (int c = std::max(1, r.left); c <= std::min(video().columns(), r.right); ++c) {
      video().at(row, c) = cell;
    }
  }
}

void Crt::saveRectTo(const WindowRect& r, Cell* cells) const {
  const VideoMemory& v = console_.video();
  for (int row = r.top; row <= r.bottom; ++row) {
    for (int c = r.left; c <= r.right; ++c) {
      // Cells off the screen are stored as blanks, which keeps the row by row layout that
      // restoreRectFrom expects.
      bool inside = row >= 1 && row <= kScreenRows && c >= 1 && c <= kScreenCols;
      *cells++ = inside ? v.at(row, c) : Cell{};
    }
  }
}

void Crt::restoreRectFrom(const WindowRect& r, const Cell* cells) {
  for (int row = r.top; row <= r.bottom; ++row) {
    for (int c = r.left; c <= r.right; ++c) {
      bool inside = row >= 1 && row <= kScreenRows && c >= 1 && c <= kScreenCols;
      if (inside) video().at(row, c) = *cells;
      // Advances for cells off the screen too, or the rest would land in the wrong places.
      ++cells;
    }
  }
}

std::vector<Cell> Crt::saveRect(const WindowRect& r) const {
  std::vector<Cell> cells(static_cast<std::size_t>(r.width() * r.height()));
  saveRectTo(r, cells.data());
  return cells;
}

void Crt::restoreRect(const WindowRect& r, const std::vector<Cell>& cells) {
  // A buffer too small for the rectangle, such as an empty one, draws nothing.
  if (cells.size() >= static_cast<std::size_t>(r.width() * r.height())) {
    restoreRectFrom(r, cells.data());
  }
}

void Crt::drawFrame(const WindowRect& r, const FrameChars& chars, std::uint8_t attr) {
  // Clips cell by cell, so a frame partly off the screen still shows its visible part.
  auto put = [&](int row, int col, std::uint8_t ch) {
    if (row >= 1 && row <= kScreenRows && col >= 1 && col <= video().columns()) {
      video().at(row, col) = Cell{ch, attr};
    }
  };
  put(r.top, r.left, chars[0]);
  put(r.top, r.right, chars[2]);
  put(r.bottom, r.left, chars[5]);
  put(r.bottom, r.right, chars[7]);
  for (int c = r.left + 1; c < r.right; ++c) {
    put(r.top, c, chars[1]);
    put(r.bottom, c, chars[6]);
  }
  for (int row = r.top + 1; row < r.bottom; ++row) {
    put(row, r.left, chars[3]);
    put(row, r.right, chars[4]);
  }
}

void Crt::hiddenCursor() {
  video().cursorVisible = false;
}
void Crt::normalCursor() {
  video().cursorVisible = true;
}

void Crt::setVideoMode(std::uint16_t mode) {
  video().mode = mode;
  video().clear(0x07);
  console_.videoModeSet();
  state_ = WindowState{};
  // Runs after the mode is stored, because the window's width comes from video().columns().
  fullScreen();
  state_.textAttr = 0x07;
  video().cursorVisible = true;
}

BiosKey Crt::readKey() {
  console_.flush();
  return console_.readKey();
}

BiosKey Crt::readKeyOrButton() {
  console_.flush();
  for (;;) {
    // A waiting key wins over a button press, which stays counted for a later call.
    if (console_.keyWaiting()) return console_.readKey();
    MouseState& m = console_.mouse();
    if (m.present) {
      bool left = m.presses[0] > 0;
      bool right = m.presses[1] > 0;
      bool middle = m.presses[2] > 0;
      if (left || right || middle) {
        // Clears all three counts, so one call uses up every press so far.
        m.presses = {};
        if (left && right) return keys::kF1;
        if (left) return keys::kEnter;
        return keys::kEsc;
      }
    }
    // May wake for something other than a key or button, hence the loop.
    console_.waitEvent(-1);
  }
}

std::string Crt::timeText() {
  LocalTime t = console_.localTime();
  char buf[16];
  // The remainders keep each part to two digits, so the text fits buf.
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour % 100, t.minute % 100, t.second % 100);
  return buf;
}

void Crt::mouseReset() {
  MouseState& m = console_.mouse();
  // Hidden, and a single mouseShow brings the level to 0.
  m.showLevel = -1;
  m.presses = {};
  m.screenMask = 0xFFFF;
  m.cursorMask = 0x7700;
}

void Crt::mouseShow() {
  MouseState& m = console_.mouse();
  // Stops at 0, so extra shows do not add up, while two hides from 0 need two shows.
  if (m.showLevel < 0) ++m.showLevel;
}

void Crt::mouseHide() {
  --console_.mouse().showLevel;
}

void Crt::mouseTextCursor(std::uint16_t screenMask, std::uint16_t cursorMask) {
  console_.mouse().screenMask = screenMask;
  console_.mouse().cursorMask = cursorMask;
}

int Crt::mousePresses(int button) {
  if (button < 0 || button > 2) return 0;
  MouseState& m = console_.mouse();
  int n = m.presses[static_cast<std::size_t>(button)];
  // Reading a count resets that button's alone.
  m.presses[static_cast<std::size_t>(button)] = 0;
  return n;
}
