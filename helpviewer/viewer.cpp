#include "helpviewer/viewer.hpp"

#include <algorithm>
#include <utility>

#include "platform/cp437.hpp"
#include "platform/toolkit/widgets.hpp"

namespace {

// One UTF-8 character at `at`: its code point and length; a byte that starts
// no valid sequence is taken alone, as a code-page-437 byte.
char32_t NextCharacter(std::string_view text, std::size_t& at, bool& raw) {
  auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  std::uint8_t b = byte(at);
  raw = false;
  int length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (length > 1 && at + static_cast<std::size_t>(length) <= text.size()) {
    char32_t cp = b & (0x7F >> length);
    bool valid = true;
    for (int i = 1; i < length && valid; ++i) {
      std::uint8_t c = byte(at + static_cast<std::size_t>(i));
      valid = (c & 0xC0) == 0x80;
      cp = cp << 6 | (c & 0x3F);
    }
    if (valid && cp >= 0x80) {
      at += static_cast<std::size_t>(length);
      return cp;
    }
  }
  ++at;
  raw = b >= 0x80;
  return b;
}

std::uint8_t LowerAscii(std::uint8_t c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<std::uint8_t>(c | 0x20) : c;
}

void DrawScreen(Crt& crt, std::string_view header, std::string_view titleLine,
                const std::vector<std::string>& lines, int top, int foundLine, int foundColumn,
                int foundLength, const ViewerColours& colours) {
  crt.setWindow(1, 1, 80, 25);
  crt.fillRect(WindowRect{1, 1, 80, 1}, Cell{' ', colours.title});
  int titleCol = 1 + (80 - static_cast<int>(std::min<std::size_t>(titleLine.size(), 80))) / 2;
  crt.fastWrite(titleLine, 1, titleCol, colours.title);
  crt.fillRect(WindowRect{1, 2, 80, 24}, Cell{0xB0, 0x07});
  WindowRect frame{kViewLeft, kViewTop, kViewRight, kViewBottom};
  crt.fillRect(frame, Cell{' ', colours.text});
  crt.drawFrame(frame, kSingleFrame, colours.frame);
  std::string shown(header.substr(0, static_cast<std::size_t>(frame.width() - 2)));
  crt.fastWrite(shown, kViewTop, kViewLeft + (frame.width() - static_cast<int>(shown.size())) / 2,
                colours.title);
  for (int row = 0; row < kTextRows; ++row) {
    int index = top + row;
    if (index >= static_cast<int>(lines.size())) break;
    const std::string& line = lines[static_cast<std::size_t>(index)];
    int screenRow = kViewTop + 1 + row;
    crt.fastWrite(line, screenRow, kViewLeft + 1, colours.text);
    if (index == foundLine && foundLength > 0) {
      crt.fastWrite(std::string_view(line).substr(static_cast<std::size_t>(foundColumn),
                                                  static_cast<std::size_t>(foundLength)),
                    screenRow, kViewLeft + 1 + foundColumn, colours.found);
    }
  }
  crt.fillRect(WindowRect{1, 25, 80, 25}, Cell{' ', 0x07});
  int count = static_cast<int>(lines.size());
  int last = std::min(top + kTextRows, count);
  std::string place = " Line " + std::to_string(count == 0 ? 0 : top + 1) + "-" +
                      std::to_string(last) + " of " + std::to_string(count) + " ";
  crt.fastWrite(place, 25, 1, colours.place);
  crt.fastWrite(" \x18\x19 PgUp PgDn Home End = Move; / = Find; Esc = Leave ", 25, 27,
                colours.hint);
}

}  // namespace

ViewerColours MonochromeViewerColours() {
  ViewerColours c;
  c.frame = 0x07;
  c.title = 0x70;
  c.place = 0x0F;
  c.found = 0x70;
  return c;
}

std::vector<std::string> TextLines(std::string_view text, int width) {
  std::vector<std::string> lines;
  std::string line;
  auto maxWidth = static_cast<std::size_t>(std::max(width, 1));
  auto put = [&](std::uint8_t c) {
    if (line.size() == maxWidth) lines.push_back(std::exchange(line, {}));
    line.push_back(static_cast<char>(c));
  };
  std::size_t at = 0;
  while (at < text.size()) {
    bool raw = false;
    char32_t cp = NextCharacter(text, at, raw);
    if (cp == '\n') {
      lines.push_back(std::exchange(line, {}));
    } else if (cp == '\t') {
      do put(' ');
      while (line.size() % 8 != 0 && line.size() < maxWidth);
    } else if (cp == '\r' && at < text.size() && text[at] == '\n') {
      // A DOS line end: the LF that follows ends the line.
    } else if (raw) {
      put(static_cast<std::uint8_t>(cp));
    } else if (cp < 0x20 || cp == 0x7F) {
      put(' ');
    } else {
      put(cp437::FromCodePoint(cp).value_or('?'));
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

bool FindText(const std::vector<std::string>& lines, std::string_view text, int from, int& line,
              int& column) {
  int count = static_cast<int>(lines.size());
  if (text.empty() || count == 0) return false;
  auto same = [](char a, char b) {
    return LowerAscii(static_cast<std::uint8_t>(a)) == LowerAscii(static_cast<std::uint8_t>(b));
  };
  for (int step = 0; step < count; ++step) {
    int index = ((from + step) % count + count) % count;
    const std::string& candidate = lines[static_cast<std::size_t>(index)];
    auto hit = std::search(candidate.begin(), candidate.end(), text.begin(), text.end(), same);
    if (hit != candidate.end()) {
      line = index;
      column = static_cast<int>(hit - candidate.begin());
      return true;
    }
  }
  return false;
}

void ViewText(Crt& crt, std::string_view header, std::string_view titleLine,
              const std::vector<std::string>& lines, const ViewerColours& colours) {
  crt.hiddenCursor();
  int count = static_cast<int>(lines.size());
  int lastTop = std::max(0, count - kTextRows);
  int top = 0;
  std::string wanted;
  int foundLine = -1, foundColumn = 0;
  auto find = [&]() {
    int line = 0, column = 0;
    if (FindText(lines, wanted, top + 1, line, column) ||
        (foundLine < 0 && FindText(lines, wanted, top, line, column))) {
      foundLine = line;
      foundColumn = column;
      top = std::min(line, lastTop);
    } else {
      foundLine = -1;
      crt.fillRect(WindowRect{1, 25, 80, 25}, Cell{' ', 0x07});
      crt.fastWrite(" Not found: " + wanted + " ", 25, 2, colours.found);
      crt.readKeyOrButton();
    }
  };
  for (;;) {
    DrawScreen(crt, header, titleLine, lines, top, foundLine, foundColumn,
               static_cast<int>(wanted.size()), colours);
    BiosKey key = crt.readKeyOrButton();
    if (key == keys::kEsc) break;
    if (key == keys::kUp) {
      top = std::max(0, top - 1);
    } else if (key == keys::kDown) {
      top = std::min(lastTop, top + 1);
    } else if (key == keys::kPgUp) {
      top = std::max(0, top - kTextRows);
    } else if (key == keys::kPgDn) {
      top = std::min(lastTop, top + kTextRows);
    } else if (key == keys::kHome) {
      top = 0;
    } else if (key == keys::kEnd) {
      top = lastTop;
    } else if (key.ch == '/' || key == keys::kF7) {
      crt.fillRect(WindowRect{1, 25, 80, 25}, Cell{' ', 0x07});
      std::string text;
      LineEditAttrs attrs;
      attrs.prompt = colours.hint;
      attrs.field = colours.text;
      if (!ReadLine(crt, " Find: ", 25, 1, 40, attrs, false, text) && !text.empty()) {
        wanted = text;
        foundLine = -1;
        find();
      }
      crt.hiddenCursor();
    } else if ((key == keys::kF3 || key.ch == 'n') && !wanted.empty()) {
      find();
    }
  }
}
