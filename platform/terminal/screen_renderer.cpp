#include "platform/terminal/screen_renderer.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/cp437.hpp"
#include "platform/utf8.hpp"

namespace {

// DOS colour numbers in ANSI order: DOS 1 is blue, ANSI 4; DOS 4 is red, ANSI 1.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
// Unchanged cells rewritten rather than skipped with a cursor move.
constexpr int kMaxGap = 3;

void AppendNumber(std::string& out, int n) {
  out += std::to_string(n);
}

// The two terminal columns of a character in the 40-column modes, as the
// characters drawn in them. Lines and blocks continue into the second column
// so that frames and bars stay whole.
std::pair<std::uint8_t, std::uint8_t> DoubledGlyph(std::uint8_t ch) {
  constexpr std::uint8_t kBlank = 0x20;
  constexpr std::uint8_t kFull = 0xDB;
  constexpr std::uint8_t kSingle = 0xC4;
  constexpr std::uint8_t kDouble = 0xCD;
  switch (ch) {
    case 0xDD:
      return {kFull, kBlank};  // left half block
    case 0xDE:
      return {kBlank, kFull};  // right half block
    case 0xB0:
    case 0xB1:
    case 0xB2:
    case 0xDB:
    case 0xDC:
    case 0xDF:
      return {ch, ch};
    case 0xC0:
    case 0xC1:
    case 0xC2:
    case 0xC3:
    case 0xC4:
    case 0xC5:
    case 0xC7:
    case 0xD0:
    case 0xD2:
    case 0xD3:
    case 0xD6:
    case 0xD7:
    case 0xDA:
      return {ch, kSingle};  // a single line leaves to the right
    case 0xC6:
    case 0xC8:
    case 0xC9:
    case 0xCA:
    case 0xCB:
    case 0xCC:
    case 0xCD:
    case 0xCE:
    case 0xCF:
    case 0xD1:
    case 0xD4:
    case 0xD5:
    case 0xD8:
      return {ch, kDouble};  // a double line leaves to the right
    default:
      return {ch, kBlank};
  }
}

// The rows of the video memory on the screen, whatever the field says.
int ShownRows(const VideoMemory& video) {
  return video.rows < 1 ? 1 : video.rows > kMaxScreenRows ? kMaxScreenRows : video.rows;
}

Look Plain(Look l) {
  l.hidden = false;  // hidden cells are drawn as blanks in the plain rendition
  return l;
}

}  // namespace

Charset AlternateCharset(std::string_view acsc, std::string_view smacs, std::string_view rmacs,
                         std::string_view enacs) {
  Charset c;
  c.utf8 = false;
  if (smacs.empty() || rmacs.empty()) return c;
  c.enable = std::string(enacs);
  c.enterAlternate = std::string(smacs);
  c.leaveAlternate = std::string(rmacs);
  for (std::size_t i = 0; i + 1 < acsc.size(); i += 2) {
    auto code = static_cast<unsigned char>(acsc[i]);
    auto shown = static_cast<unsigned char>(acsc[i + 1]);
    // Only 7-bit bytes go out; a pair that needs more is taken as missing.
    if (code < 128 && shown >= 0x20 && shown < 0x7F) c.lines[code] = static_cast<char>(shown);
  }
  return c;
}

Look LookOf(std::uint8_t attr, bool monochrome, bool blink) {
  Look l;
  int fg = attr & 0x0F;
  int bg = (attr >> 4) & 0x07;
  bool bit7 = (attr & 0x80) != 0;
  l.blink = blink && bit7;
  if (!monochrome) {
    l.fg = fg < 8 ? 30 + kAnsiColour[fg] : 90 + kAnsiColour[fg - 8];
    l.bg = bit7 && !blink ? 100 + kAnsiColour[bg] : 40 + kAnsiColour[bg];
    return l;
  }
  // The MDA: black on black is invisible, black on white is reverse video,
  // blue on black is underlined, anything else is normal; bit 3 is intense.
  l.fg = l.bg = 0;
  int base = fg & 0x07;
  if (base == 0 && bg == 0) {
    l.hidden = true;
    l.blink = false;
    return l;
  }
  l.bold = (attr & 0x08) != 0;
  if (base == 0 && bg == 7) {
    l.reverse = true;
  } else if (base == 1 && bg == 0) {
    l.underline = true;
  }
  return l;
}

std::string SgrChange(const std::optional<Look>& from, const Look& to) {
  Look target = Plain(to);
  if (from && Plain(*from) == target) return {};
  std::string out = "\x1B[";
  bool colour = target.fg != 0;
  auto styled = [](const Look& l) { return l.bold || l.underline || l.reverse; };
  if (colour && from && Plain(*from).fg != 0 && !styled(*from) && !styled(target)) {
    // From plain colours to plain colours, blinking or not: only what
    // differs changes.
    const char* separator = "";
    if (from->fg != target.fg) {
      AppendNumber(out, target.fg);
      separator = ";";
    }
    if (from->bg != target.bg) {
      out += separator;
      AppendNumber(out, target.bg);
      separator = ";";
    }
    if (from->blink != target.blink) {
      out += separator;
      out += target.blink ? "5" : "25";
    }
  } else {
    out += '0';
    if (colour) {
      out += ';';
      AppendNumber(out, target.fg);
      out += ';';
      AppendNumber(out, target.bg);
    }
    if (target.bold) out += ";1";
    if (target.underline) out += ";4";
    if (target.reverse) out += ";7";
    if (target.blink) out += ";5";
  }
  out += 'm';
  return out;
}

void ScreenRenderer::invalidate() {
  frontValid_ = false;
  textFrontSize_ = TextScreenSize{0, 0};
  textTermSize_ = TerminalSize{0, 0};
  notice_ = false;
  pen_.reset();
  termRow_ = termCol_ = -1;
  cursorShown_ = -1;
}

void ScreenRenderer::adopt(const VideoMemory& video) {
  front_ = video.cells;
  frontValid_ = true;
  frontColumns_ = video.columns();
  frontRows_ = video.rows;
  blink_ = video.blink;
  notice_ = false;
  pen_.reset();
  termRow_ = termCol_ = -1;
  cursorShown_ = -1;
}

Cell ScreenRenderer::shown(const VideoMemory& video, const MouseState& mouse, int row,
                           int col) const {
  Cell cell = video.cells[row][col];
  if (mouse.present && mouse.showLevel >= 0 && mouse.row - 1 == row && mouse.col - 1 == col) {
    auto word = static_cast<std::uint16_t>(cell.attr << 8 | cell.ch);
    word = static_cast<std::uint16_t>((word & mouse.screenMask) ^ mouse.cursorMask);
    cell = Cell{static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>(word >> 8)};
  }
  return cell;
}

void ScreenRenderer::moveTo(int row, int termCol, std::string& out) {
  if (termRow_ == row && termCol_ == termCol) return;
  if (termRow_ == row && termCol_ >= 0 && termCol > termCol_) {
    out += "\x1B[";
    if (termCol - termCol_ > 1) AppendNumber(out, termCol - termCol_);
    out += 'C';
  } else if (row == 0 && termCol == 0) {
    out += "\x1B[H";
  } else {
    out += "\x1B[";
    AppendNumber(out, row + 1);
    if (termCol > 0) {
      out += ';';
      AppendNumber(out, termCol + 1);
    }
    out += 'H';
  }
  termRow_ = row;
  termCol_ = termCol;
}

Look ScreenRenderer::lookOf(std::uint8_t attr) const {
  if (terminalDefaults_ && attr == kNormalAttr) return Look{0, 0};
  return LookOf(attr, monochrome_, blink_);
}

void ScreenRenderer::drawCell(int row, int col, Cell cell, int width, std::string& out) {
  Look look = lookOf(cell.attr);
  out += SgrChange(pen_, look);
  pen_ = look;
  if (look.hidden) {
    out.append(static_cast<std::size_t>(width), ' ');
  } else if (width == 2) {
    auto [left, right] = DoubledGlyph(cell.ch);
    drawGlyph(left, out);
    drawGlyph(right, out);
  } else {
    drawGlyph(cell.ch, out);
  }
  front_[row][col] = cell;
  termCol_ += width;
  // At the right margin the terminal waits to wrap: the position is unsure.
  if (termCol_ >= kScreenCols) termRow_ = termCol_ = -1;
}

void ScreenRenderer::drawGlyph(std::uint8_t ch, std::string& out) {
  if (charset_.utf8) {
    out += cp437::ToUtf8(ch);
    return;
  }
  char code = cp437::LineDrawingCode(ch);
  char shown = code != 0 ? charset_.lines[static_cast<std::size_t>(code)] : 0;
  if (shown != 0) {
    if (!alternate_) out += charset_.enterAlternate;
    alternate_ = true;
    out += shown;
    return;
  }
  char plain = cp437::AsciiLookAlike(ch);
  // A blank is a blank in either set.
  if (plain != ' ') leaveAlternate(out);
  out += plain;
}

void ScreenRenderer::leaveAlternate(std::string& out) {
  if (alternate_) out += charset_.leaveAlternate;
  alternate_ = false;
}

void ScreenRenderer::renderNotice(TerminalSize size, int rows, std::string& out) {
  if (notice_ && noticeSize_ == size && noticeRows_ == rows) return;
  // The way out is said too: most terminals start at 80 x 24. Where one line
  // cannot hold both sentences, the second goes on the next row.
  std::string need = "Need 80 x " + std::to_string(rows) + " cells; have " +
                     std::to_string(size.cols) + " x " + std::to_string(size.rows) + ".";
  std::string way = "Enlarge the window, or press Ctrl+C to quit.";
  std::size_t width = size.cols > 1 ? static_cast<std::size_t>(size.cols - 1) : need.size();
  std::string text = need + " " + way;
  if (text.size() > width) {
    if (need.size() > width) need.resize(width);
    if (way.size() > width) way.resize(width);
    text = size.rows > 1 ? need + "\r\n" + way : need;
  }
  out += "\x1B[0m\x1B[?25l\x1B[H\x1B[2J";
  out += text;
  notice_ = true;
  noticeSize_ = size;
  noticeRows_ = rows;
  frontValid_ = false;
  pen_.reset();
  termRow_ = termCol_ = -1;
  cursorShown_ = 0;
}

void ScreenRenderer::placeCursor(const VideoMemory& video, int width, std::string& out) {
  bool visible = video.cursorVisible && video.cursorRow >= 1 && video.cursorRow <= video.rows &&
                 video.cursorCol >= 1 && video.cursorCol <= video.columns();
  if (visible) {
    moveTo(video.cursorRow - 1, (video.cursorCol - 1) * width, out);
    if (cursorShown_ != 1) out += "\x1B[?25h";
    cursorShown_ = 1;
  } else {
    if (cursorShown_ != 0) out += "\x1B[?25l";
    cursorShown_ = 0;
  }
}

void ScreenRenderer::render(const VideoMemory& video, const MouseState& mouse, TerminalSize size,
                            std::string& out) {
  int rows = ShownRows(video);
  if (size.rows < rows || size.cols < kScreenCols) {
    renderNotice(size, rows, out);
    return;
  }
  int columns = video.columns();
  int width = kScreenCols / columns;
  // A change of height or of what bit 7 means redraws it all, and clears the
  // rows a taller screen left.
  if (notice_ || columns != frontColumns_ || rows != frontRows_ || video.blink != blink_)
    frontValid_ = false;
  if (!frontValid_) {
    out += "\x1B[0m\x1B[H\x1B[2J";
    pen_.reset();
    termRow_ = termCol_ = 0;
    notice_ = false;
    frontColumns_ = columns;
    frontRows_ = rows;
    blink_ = video.blink;
  }
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      Cell want = shown(video, mouse, r, c);
      if (frontValid_ && front_[r][c] == want) continue;
      int termCol = c * width;
      // A short run of unchanged cells in the current colours costs less to
      // write again than a cursor move.
      if (frontValid_ && termRow_ == r && termCol_ >= 0 && termCol_ < termCol &&
          termCol_ % width == 0 && (termCol - termCol_) / width <= kMaxGap) {
        int first = termCol_ / width;
        bool samePen = true;
        for (int k = first; k < c && samePen; ++k) {
          samePen = pen_ && Plain(*pen_) == Plain(lookOf(front_[r][k].attr)) &&
                    front_[r][k].ch >= 0x20 && front_[r][k].ch < 0x7F;
        }
        if (samePen) {
          for (int k = first; k < c; ++k) drawCell(r, k, front_[r][k], width, out);
        }
      }
      moveTo(r, termCol, out);
      drawCell(r, c, want, width, out);
    }
  }
  frontValid_ = true;
  // Nothing else the terminal shows (a child, the shell after it) expects the
  // alternate set.
  leaveAlternate(out);
  placeCursor(video, width, out);
}

std::string RowAsText(std::string_view row, bool utf8) {
  while (!row.empty() && (row.back() == ' ' || row.back() == '\0')) row.remove_suffix(1);
  std::string out;
  for (char c : row) {
    auto ch = static_cast<std::uint8_t>(c);
    if (utf8) {
      out += cp437::ToUtf8(ch);
    } else {
      out += cp437::AsciiLookAlike(ch);
    }
  }
  out += "\r\n";
  return out;
}

namespace {

Look TextLook(const TextCell& cell, bool monochrome) {
  Look look = LookOf(cell.attr, monochrome);
  if (cell.style & TextCell::kBold) look.bold = true;
  if (cell.style & TextCell::kUnderline) look.underline = true;
  return look;
}

}  // namespace

void ScreenRenderer::renderText(const TextScreen& screen, TerminalSize size, std::string& out) {
  int rows = std::min(screen.size.rows, size.rows);
  int cols = std::min(screen.size.cols, size.cols);
  bool whole = screen.size != textFrontSize_ || size != textTermSize_;
  if (whole) {
    out += "\x1B[0m\x1B[H\x1B[2J";
    pen_.reset();
    termRow_ = termCol_ = 0;
    textRows_.assign(static_cast<std::size_t>(screen.size.rows), ShownRow{});
    textFrontSize_ = screen.size;
    textTermSize_ = size;
  }
  leaveAlternate(out);
  for (int r = 0; r < rows; ++r) {
    const TextCell* row = screen.cells.data() +
                          static_cast<std::size_t>(r) * static_cast<std::size_t>(screen.size.cols);
    // A row that changed is drawn whole; what the terminal shows of each row
    // is known by a hash of its cells, not by a copy of them.
    std::uint64_t hash = 0x9E3779B97F4A7C15u;
    for (int c = 0; c < cols; ++c) {
      std::uint64_t bits;
      static_assert(sizeof bits == sizeof(TextCell));
      std::memcpy(&bits, &row[c], sizeof bits);
      hash = (hash ^ bits) * 0x100000001B3u;
      hash ^= hash >> 29;
    }
    // The blanks that end the row, in the colours of its last cell, need
    // drawing only as far as the row had other cells before.
    TextCell blank{U' ', 0, row[cols - 1].attr, 0};
    int extent = cols;
    while (extent > 0 && row[extent - 1] == blank) --extent;
    ShownRow& known = textRows_[static_cast<std::size_t>(r)];
    if (!whole && known.hash == hash) continue;
    int end = !whole && known.blankAttr == blank.attr ? std::max(extent, known.extent) : cols;
    known = ShownRow{hash, extent, blank.attr};
    for (int c = 0; c < end; ++c) {
      const TextCell& cell = row[c];
      // The right half of a wide character went out with its left half.
      if (cell.ch == TextCell::kWideRight && c > 0) continue;
      moveTo(r, c, out);
      Look look = TextLook(cell, monochrome_);
      out += SgrChange(pen_, look);
      pen_ = look;
      bool wide = c + 1 < cols && row[c + 1].ch == TextCell::kWideRight;
      if (look.hidden || cell.ch < 0x20 || (cell.ch >= 0x7F && cell.ch < 0xA0)) {
        out.append(wide ? 2 : 1, ' ');
      } else if (!charset_.utf8) {
        // A 7-bit terminal: what code page 437 has, as the video memory's
        // cells are drawn; the rest as question marks.
        auto byte = cp437::FromCodePoint(cell.ch);
        if (byte) {
          drawGlyph(*byte, out);
        } else {
          leaveAlternate(out);
          out.append(wide ? 2 : 1, '?');
        }
      } else {
        AppendUtf8(cell.ch, out);
        if (cell.mark != 0) AppendUtf8(cell.mark, out);
      }
      termCol_ = termCol_ < 0 ? -1 : termCol_ + 1;
      // The terminal may count a wide character or a combining mark
      // otherwise than we do: the next cell is reached by a move of its own.
      // At the right margin the terminal waits to wrap: the place is unsure.
      if (wide || cell.mark != 0 || termCol_ >= size.cols) termRow_ = termCol_ = -1;
    }
  }
  leaveAlternate(out);
  if (cursorShown_ != 0) out += "\x1B[?25l";
  cursorShown_ = 0;
}

std::string ScreenAsText(const VideoMemory& video, bool utf8) {
  auto blank = [](std::uint8_t ch) { return ch == ' ' || ch == 0; };
  int last = 0;
  for (int r = 1; r <= ShownRows(video); ++r) {
    for (int c = 1; c <= video.columns(); ++c) {
      if (!blank(video.at(r, c).ch)) last = r;
    }
  }
  std::string out;
  for (int r = 1; r <= last; ++r) {
    std::string row;
    for (int c = 1; c <= video.columns(); ++c) row += static_cast<char>(video.at(r, c).ch);
    out += RowAsText(row, utf8);
  }
  return out;
}
