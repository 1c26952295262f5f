// A screen of the device's own size whose cells hold any Unicode character,
// for a program beside the shell that shows texts beyond code page 437 (the
// help viewer). While a console shows it, the video memory is not drawn.
#pragma once

#include <cstdint>
#include <vector>

struct TextCell {
  // The character; kWideRight in the cell that a wide character's right
  // half covers.
  char32_t ch = ' ';
  // A combining mark drawn over the character, 0 for none: one, from the
  // Basic Multilingual Plane (where they nearly all are), so that a cell
  // stays eight bytes.
  char16_t mark = 0;
  std::uint8_t attr = 0x07;  // colours as in video memory
  std::uint8_t style = 0;    // kBold, kUnderline
  static constexpr char32_t kWideRight = 0;
  static constexpr std::uint8_t kBold = 1;
  static constexpr std::uint8_t kUnderline = 2;
  constexpr bool operator==(const TextCell&) const = default;
};
static_assert(sizeof(TextCell) == 8);

struct TextScreenSize {
  int rows = 25;
  int cols = 80;
  constexpr bool operator==(const TextScreenSize&) const = default;
};

struct TextScreen {
  TextScreenSize size{0, 0};
  std::vector<TextCell> cells;  // row by row

  void resize(TextScreenSize s) {
    size = s;
    cells.assign(static_cast<std::size_t>(s.rows) * static_cast<std::size_t>(s.cols), TextCell{});
  }
  // 1-based, as video memory is.
  TextCell& at(int row, int col) {
    return cells[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(size.cols) +
                 static_cast<std::size_t>(col - 1)];
  }
  const TextCell& at(int row, int col) const {
    return cells[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(size.cols) +
                 static_cast<std::size_t>(col - 1)];
  }
};
