// The line editor: one line of text read at a screen position, and one key
// read against a set of accepted characters.
#include <algorithm>
#include <string>

#include "platform/toolkit/field_editing.hpp"
#include "platform/toolkit/widget_input.hpp"
#include "platform/toolkit/widgets.hpp"

namespace {

using widgets::InputReader;
using widgets::IsPrintable;
using widgets::SameKey;

// Puts the hardware cursor on a screen cell, leaving the window's own cursor alone.
void PlaceCursor(Crt& crt, int row, int col) {
  VideoMemory& v = crt.video();
  v.cursorRow = std::clamp(row, 1, kScreenRows);
  v.cursorCol = std::clamp(col, 1, v.columns());
}

void DrawLine(Crt& crt, const std::string& line, int row, int col, int width,
              const LineEditAttrs& attrs, bool hidden) {
  VideoMemory& v = crt.video();
  if (row < 1 || row > kScreenRows) return;
  for (int i = 0; i < width; ++i) {
    int c = col + i;
    // Skips single cells, not the whole line, so a field running past a screen edge still shows
    // its visible part.
    if (c < 1 || c > v.columns()) continue;
    // Starts as a blank, so positions after the text are repainted and a deleted character leaves
    // no trace.
    Cell cell{' ', attrs.field};
    if (i < static_cast<int>(line.size())) {
      auto ch = static_cast<std::uint8_t>(line[static_cast<std::size_t>(i)]);
      if (hidden) {
        cell.ch = 0;  // an empty cell for every typed character
      } else if (ch < 32) {
        cell = Cell{static_cast<std::uint8_t>(ch + 64), attrs.control};  // ^A shows as A
      } else {
        cell.ch = ch;
      }
    }
    v.at(row, c) = cell;
  }
}

}  // namespace

// Edits a copy cut to maxLength and redraws it before each key. The caller's text changes only on
// Enter, which returns false; Esc or Ctrl+Break returns true and leaves it untouched.
bool ReadLine(Crt& crt, std::string_view prompt, int row, int col, int maxLength,
              const LineEditAttrs& attrs, bool hidden, std::string& text) {
  maxLength = std::max(maxLength, 0);
  std::string line = Cut(text, static_cast<std::size_t>(maxLength));
  crt.fastWrite(prompt, row, col, attrs.prompt);
  int fieldCol = col + static_cast<int>(prompt.size());
  std::size_t pos = line.size();
  bool insert = true;
  bool wasVisible = crt.video().cursorVisible;
  crt.normalCursor();
  InputReader reader(crt, crt.mouse.lineEditKeyOrButton);

  for (;;) {
    DrawLine(crt, line, row, fieldCol, maxLength, attrs, hidden);
    // In a full field the cursor position is one past the last cell, so it is drawn on the last
    // one: with maxLength 10 and 10 characters, position 10 shows at offset 9.
    int shown = std::min(static_cast<int>(pos), std::max(maxLength - 1, 0));
    PlaceCursor(crt, row, fieldCol + shown);
    BiosKey k = reader.nextKey();
    if (SameKey(k, keys::kEnter)) {
      text = line;
      break;
    }
    if (SameKey(k, keys::kEsc) || SameKey(k, keys::kCtrlBreak)) {
      if (!wasVisible) crt.hiddenCursor();
      return true;
    }
    // Editing keys are tried first, so none of them can also enter a character. A character that
    // does not fit is dropped and the loop goes on.
    if (widgets::EditField(k, line, pos, insert) == widgets::EditStep::kNone && IsPrintable(k)) {
      widgets::TypeIntoField(static_cast<char>(k.ch), line, pos, insert, maxLength);
    }
  }
  if (!wasVisible) crt.hiddenCursor();
  return false;
}

KeySet AllKeys() {
  KeySet all;
  all.set();
  return all;
}

KeySet KeysOf(std::string_view chars) {
  KeySet set;
  // Without the cast, a character from 0x80 up would become a negative index where char is signed.
  for (char c : chars) set.set(static_cast<std::uint8_t>(c));
  return set;
}

std::uint8_t ReadKeyPrompt(Crt& crt, std::string_view prompt, int row, int col, std::uint8_t attr,
                           const KeySet& accepted) {
  int keyCol = col;
  if (!prompt.empty()) {
    crt.fastWrite(prompt, row, col, attr);
    keyCol = col + static_cast<int>(prompt.size());
  }
  // The key is read on a white-on-black blank, whatever the prompt's attribute.
  crt.fastWrite(" ", row, keyCol, 0x0F);
  PlaceCursor(crt, row, keyCol);
  InputReader reader(crt, crt.mouse.lineEditKeyOrButton);
  for (;;) {
    BiosKey k = reader.nextKey();
    std::uint8_t ch = IsPrintable(k) || k.ch != 0xE0 ? k.ch : 0;  // grey keys read as 0
    std::uint8_t upper = widgets::UpperAscii(ch);
    std::uint8_t lower =
        (upper >= 'A' && upper <= 'Z') ? static_cast<std::uint8_t>(upper + 32) : ch;
    // Either case matches, but the result is upper case: if the set holds only 'y', typing 'Y'
    // matches through lower and returns 'Y'. Callers must compare with capitals. A key that is not
    // accepted is ignored and the wait continues.
    if (accepted.test(ch) || accepted.test(upper) || accepted.test(lower)) return upper;
  }
}
