#include "dospc/bios/video_bios.hpp"

#include <algorithm>

#include "dospc/bios/bios_data.hpp"

namespace dospc {

namespace {

constexpr std::uint8_t kBlankAttr = 0x07;
// Rows scrolled off kept at most between two frames.
constexpr std::size_t kMaxScrolledOff = 10000;
// CRT controller registers the text modes use.
constexpr std::uint8_t kCursorStart = 0x0A;
constexpr std::uint8_t kCursorEnd = 0x0B;
constexpr std::uint8_t kStartHigh = 0x0C;
constexpr std::uint8_t kStartLow = 0x0D;
constexpr std::uint8_t kCursorHigh = 0x0E;
constexpr std::uint8_t kCursorLow = 0x0F;

bool IsTextMode(std::uint8_t mode) {
  return mode <= 3 || mode == 7;
}

// The video memory the processor sees in the text modes: a VGA maps 32 KB
// at B800h, or at B000h in mode 7, enough for pages of 50 rows in either.
constexpr std::uint32_t kTextWindow = 0x8000;
// The video BIOS's segment: where 1130h says the ROM fonts are (it holds no
// glyphs here: the terminal draws them), and 1Bh's table of what the
// adapter offers.
constexpr std::uint16_t kVideoRomSegment = 0xC000;
constexpr std::uint16_t kStaticTableOffset = 0x3000;
struct RomFont {
  std::uint8_t code;  // BH of 1130h
  std::uint16_t offset;
};
constexpr RomFont kRomFonts[] = {
    {0x02, 0x0000},  // 8x14
    {0x03, 0x0E00},  // 8x8, characters 0-127
    {0x04, 0x1200},  // 8x8, characters 128-255
    {0x05, 0x1600},  // 9x14 alternates
    {0x06, 0x1700},  // 8x16
    {0x07, 0x2700},  // 9x16 alternates
};

}  // namespace

std::uint8_t VideoBios::mode() const {
  return bda::Get8(memory_, bda::kVideoMode);
}

int VideoBios::columns() const {
  return mode() <= 1 ? 40 : 80;
}

std::uint32_t VideoBios::segmentBase() const {
  return mode() == 7 ? 0xB0000 : 0xB8000;
}

int VideoBios::rows() const {
  return std::clamp(bda::Get8(memory_, bda::kRowsLess1) + 1, 1, kMaxScreenRows);
}

int VideoBios::pageCount() const {
  // As many whole pages as the window holds: fewer on a taller screen.
  std::uint32_t size = std::max<std::uint32_t>(bda::Get16(memory_, bda::kPageSize), 1);
  return std::clamp(static_cast<int>(kTextWindow / size), 1, 8);
}

std::uint32_t VideoBios::pageBase(int page) const {
  return segmentBase() + static_cast<std::uint32_t>(page) * bda::Get16(memory_, bda::kPageSize);
}

int VideoBios::activePage() const {
  return std::min<int>(bda::Get8(memory_, bda::kActivePage), pageCount() - 1);
}

std::uint32_t VideoBios::cellAddress(int page, int row, int col) const {
  return pageBase(page) + static_cast<std::uint32_t>((row * columns() + col) * 2);
}

void VideoBios::cursor(int page, int& row, int& col) const {
  std::uint16_t pos = bda::Get16(memory_, static_cast<std::uint16_t>(bda::kCursorPos + page * 2));
  col = std::min(pos & 0xFF, columns() - 1);
  row = std::min(pos >> 8, rows() - 1);
}

void VideoBios::setCursor(int page, int row, int col) {
  bda::Set16(memory_, static_cast<std::uint16_t>(bda::kCursorPos + page * 2),
             static_cast<std::uint16_t>(row << 8 | col));
  if (page != activePage()) return;
  // The hardware cursor counts cells from the start of video memory.
  unsigned at = (pageBase(page) - segmentBase()) / 2 + static_cast<unsigned>(row * columns() + col);
  crtc_[kCursorHigh] = static_cast<std::uint8_t>(at >> 8);
  crtc_[kCursorLow] = static_cast<std::uint8_t>(at);
}

void VideoBios::reset() {
  graphicsRequested_ = false;
  wrote_ = false;
  scanLines_ = 400;
  // What the adapter offers (1Bh): the text modes 0-3 and 7, on 200, 350
  // and 400 scan lines.
  std::uint32_t table = Memory::linear(kVideoRomSegment, kStaticTableOffset);
  for (std::uint32_t i = 0; i < 16; ++i) memory_.write8(table + i, 0);
  memory_.write8(table, 0x8F);
  memory_.write8(table + 7, 0x07);
  setMode(3, true);
}

void VideoBios::setMode(std::uint8_t newMode, bool clear) {
  bda::Set8(memory_, bda::kVideoMode, newMode);
  bda::Set16(memory_, bda::kColumns, static_cast<std::uint16_t>(columns()));
  bda::Set16(memory_, bda::kPageSize, columns() == 40 ? 0x800 : 0x1000);
  // 25 rows on any scan line count: the font is chosen to fill it.
  bda::Set8(memory_, bda::kRowsLess1, kScreenRows - 1);
  modeScanLines_ = scanLines_;
  bda::Set16(memory_, bda::kCharHeight, static_cast<std::uint16_t>(modeScanLines_ / kScreenRows));
  bda::Set16(memory_, bda::kCrtcPort, newMode == 7 ? 0x3B4 : 0x3D4);
  bda::Set8(memory_, bda::kModeControl, 0x29);  // text, video on, blink
  bda::Set8(memory_, bda::kActivePage, 0);
  bda::Set16(memory_, bda::kPageStart, 0);
  crtc_[kStartHigh] = crtc_[kStartLow] = 0;
  for (int page = 0; page < 8; ++page) setCursor(page, 0, 0);
  setShape(newMode == 7 ? 0x0B : 0x06, newMode == 7 ? 0x0C : 0x07);
  if (clear) {
    for (std::uint32_t i = 0; i < kTextWindow / 2; ++i)
      memory_.write16(segmentBase() + i * 2, 0x0720);
  }
}

void VideoBios::loadFont(int height) {
  if (height <= 0 || height > 32) return;  // the controller's character cells end at 32 lines
  // The rows that the scan lines hold in characters of this height; the
  // regen size covers them with the BIOS's 256 bytes to spare.
  int newRows = std::clamp(modeScanLines_ / height, 1, kMaxScreenRows);
  bda::Set8(memory_, bda::kRowsLess1, static_cast<std::uint8_t>(newRows - 1));
  bda::Set16(memory_, bda::kCharHeight, static_cast<std::uint16_t>(height));
  bda::Set16(memory_, bda::kPageSize, static_cast<std::uint16_t>(newRows * columns() * 2 + 256));
  // Cursors below the new last row come up to it; the active page stays
  // if it still fits, else page 0 is shown.
  for (int page = 0; page < 8; ++page) {
    int row = 0, col = 0;
    cursor(page, row, col);
    bda::Set16(memory_, static_cast<std::uint16_t>(bda::kCursorPos + page * 2),
               static_cast<std::uint16_t>(row << 8 | col));
  }
  selectPage(std::min<int>(bda::Get8(memory_, bda::kActivePage), pageCount() - 1));
}

void VideoBios::setShape(std::uint8_t start, std::uint8_t end) {
  bda::Set16(memory_, bda::kCursorShape, static_cast<std::uint16_t>(start << 8 | end));
  crtc_[kCursorStart] = start & 0x3F;
  crtc_[kCursorEnd] = end & 0x1F;
}

void VideoBios::selectPage(int page) {
  if (page < 0 || page >= pageCount()) return;
  bda::Set8(memory_, bda::kActivePage, static_cast<std::uint8_t>(page));
  std::uint16_t start = static_cast<std::uint16_t>(page * bda::Get16(memory_, bda::kPageSize));
  bda::Set16(memory_, bda::kPageStart, start);
  crtc_[kStartHigh] = static_cast<std::uint8_t>((start / 2) >> 8);
  crtc_[kStartLow] = static_cast<std::uint8_t>(start / 2);
  int row = 0, col = 0;
  cursor(page, row, col);
  setCursor(page, row, col);
}

void VideoBios::scroll(int page, int lines, std::uint8_t attr, int top, int left, int bottom,
                       int right, bool up) {
  bottom = std::min(bottom, rows() - 1);
  right = std::min(right, columns() - 1);
  if (top > bottom || left > right) return;
  int height = bottom - top + 1;
  if (lines == 0 || lines > height) lines = height;  // 0 clears the window
  auto copyRow = [&](int from, int to) {
    for (int c = left; c <= right; ++c)
      memory_.write16(cellAddress(page, to, c), memory_.read16(cellAddress(page, from, c)));
  };
  auto blankRow = [&](int row) {
    for (int c = left; c <= right; ++c)
      memory_.write16(cellAddress(page, row, c), static_cast<std::uint16_t>(attr << 8 | ' '));
  };
  if (up) {
    for (int r = top; r + lines <= bottom; ++r) copyRow(r + lines, r);
    for (int r = bottom - lines + 1; r <= bottom; ++r) blankRow(r);
  } else {
    for (int r = bottom; r - lines >= top; --r) copyRow(r - lines, r);
    for (int r = top; r < top + lines; ++r) blankRow(r);
  }
}

void VideoBios::noteScrolledOff(int page, int lines) {
  // Only what the display shows scrolls out of sight.
  unsigned shown = static_cast<unsigned>(crtc_[kStartHigh] << 8 | crtc_[kStartLow]) * 2;
  if (pageBase(page) - segmentBase() != shown) return;
  for (int r = 0; r < lines; ++r) {
    std::string row;
    for (int c = 0; c < columns(); ++c)
      row += static_cast<char>(memory_.read8(cellAddress(page, r, c)));
    // A flood between two frames keeps its latest rows.
    if (scrolledOff_.size() >= kMaxScrolledOff) scrolledOff_.pop_front();
    scrolledOff_.push_back(std::move(row));
  }
}

void VideoBios::writeCells(int page, std::uint8_t ch, std::uint8_t attr, bool withAttr, int count) {
  int row = 0, col = 0;
  cursor(page, row, col);
  // The cells run on past the end of the row, and stop at the end of the page.
  int cell = row * columns() + col;
  int last = rows() * columns();
  for (int i = 0; i < count && cell < last; ++i, ++cell) {
    std::uint32_t at = pageBase(page) + static_cast<std::uint32_t>(cell * 2);
    memory_.write8(at, ch);
    if (withAttr) memory_.write8(at + 1, attr);
  }
  wrote_ = true;
}

void VideoBios::teletype(std::uint8_t ch) {
  teletypeOn(activePage(), ch, false, 0);
}

int VideoBios::cursorColumn() const {
  int row = 0, col = 0;
  cursor(activePage(), row, col);
  return col;
}

void VideoBios::teletypeOn(int page, std::uint8_t ch, bool withAttr, std::uint8_t attr) {
  int row = 0, col = 0;
  cursor(page, row, col);
  switch (ch) {
    case 7:
      ++bells_;
      return;
    case 8:
      if (col > 0) --col;
      break;
    case 10:
      ++row;
      break;
    case 13:
      col = 0;
      break;
    default: {
      std::uint32_t at = cellAddress(page, row, col);
      memory_.write8(at, ch);
      if (withAttr) memory_.write8(at + 1, attr);
      wrote_ = true;
      if (++col >= columns()) {
        col = 0;
        ++row;
      }
    }
  }
  int last = rows() - 1;
  if (row > last) {
    // The new line takes the attribute of the cell the cursor stands on.
    std::uint8_t fill = memory_.read8(cellAddress(page, last, col) + 1);
    noteScrolledOff(page, 1);
    scroll(page, 1, fill, 0, 0, last, columns() - 1, true);
    row = last;
  }
  setCursor(page, row, col);
}

void VideoBios::writeString(Registers& r) {
  int page = std::min<int>(r.bh(), pageCount() - 1);
  int savedRow = 0, savedCol = 0;
  cursor(page, savedRow, savedCol);
  setCursor(page, std::min<int>(r.dh(), rows() - 1), std::min<int>(r.dl(), columns() - 1));
  bool attrs = r.al() & 2;
  std::uint32_t at = Memory::linear(r.es, r.bp);
  for (unsigned i = 0; i < r.cx; ++i) {
    std::uint8_t ch = memory_.read8(at++);
    std::uint8_t attr = attrs ? memory_.read8(at++) : r.bl();
    teletypeOn(page, ch, true, attr);
  }
  if (!(r.al() & 1)) setCursor(page, savedRow, savedCol);
}

void VideoBios::palette(Registers& r) {
  if (r.al() == 0x03) {
    std::uint8_t control = bda::Get8(memory_, bda::kModeControl);
    control = r.bl() ? (control | 0x20) : (control & ~0x20);
    bda::Set8(memory_, bda::kModeControl, control);
  }
  // The palette registers and colours: the terminal's colours stay as they are.
}

const VideoBios::Service* VideoBios::findService(std::uint8_t ah) {
  using V = VideoBios;
  static constexpr Service kServices[] = {
      {0x00, "set mode", &V::setMode00},
      {0x01, "cursor shape", &V::setShape01},
      {0x02, "set cursor", &V::setCursor02},
      {0x03, "get cursor", &V::getCursor03},
      {0x04, "light pen", &V::lightPen04},
      {0x05, "select page", &V::selectPage05},
      {0x06, "scroll up", &V::scrollUp06},
      {0x07, "scroll down", &V::scrollDown07},
      {0x08, "read cell", &V::readCell08},
      {0x09, "write cells", &V::writeCells09},
      {0x0A, "write characters", &V::writeCharacters0A},
      {0x0E, "teletype", &V::teletype0E},
      {0x0F, "get mode", &V::getMode0F},
      {0x10, "palette", &V::palette},
      {0x11, "font", &V::font11},
      {0x12, "EGA information", &V::egaInformation12},
      {0x13, "write string", &V::writeString},
      {0x1A, "display code", &V::displayCode1A},
      {0x1B, "state information", &V::stateInformation1B},
  };
  for (const Service& s : kServices) {
    if (s.ah == ah) return &s;
  }
  return nullptr;
}

void VideoBios::int10(Registers& r) {
  // Unknown functions change nothing, as on a BIOS without them.
  if (const Service* service = findService(r.ah())) (this->*service->serve)(r);
}

int VideoBios::pageOf(const Registers& r) const {
  return std::min<int>(r.bh(), pageCount() - 1);
}

void VideoBios::setMode00(Registers& r) {
  std::uint8_t wanted = r.al() & 0x7F;
  if (!IsTextMode(wanted)) {
    graphicsRequested_ = true;
    return;
  }
  // The mode byte keeps only the mode; the "do not clear" bit is a request.
  setMode(wanted, !(r.al() & 0x80));
}

void VideoBios::setShape01(Registers& r) {
  setShape(r.ch(), r.cl());
}

void VideoBios::setCursor02(Registers& r) {
  setCursor(pageOf(r), std::min<int>(r.dh(), rows() - 1), std::min<int>(r.dl(), columns() - 1));
}

void VideoBios::getCursor03(Registers& r) {
  int row = 0, col = 0;
  cursor(pageOf(r), row, col);
  r.dx = static_cast<std::uint16_t>(row << 8 | col);
  r.cx = bda::Get16(memory_, bda::kCursorShape);
}

void VideoBios::lightPen04(Registers& r) {
  r.setAh(0);  // no light pen
}

void VideoBios::selectPage05(Registers& r) {
  selectPage(r.al());
}

void VideoBios::scrollUp06(Registers& r) {
  // The whole screen moved up by part of its height, as a program that
  // writes its lines itself scrolls: the rows leave as teletype's do.
  if (r.al() > 0 && r.al() < rows() && r.ch() == 0 && r.cl() == 0 && r.dh() >= rows() - 1 &&
      r.dl() >= columns() - 1) {
    noteScrolledOff(activePage(), r.al());
  }
  scroll(activePage(), r.al(), r.bh(), r.ch(), r.cl(), r.dh(), r.dl(), true);
}

void VideoBios::scrollDown07(Registers& r) {
  scroll(activePage(), r.al(), r.bh(), r.ch(), r.cl(), r.dh(), r.dl(), false);
}

void VideoBios::readCell08(Registers& r) {
  int page = pageOf(r);
  int row = 0, col = 0;
  cursor(page, row, col);
  r.ax = memory_.read16(cellAddress(page, row, col));
}

void VideoBios::writeCells09(Registers& r) {
  writeCells(pageOf(r), r.al(), r.bl(), true, r.cx);
}

void VideoBios::writeCharacters0A(Registers& r) {
  writeCells(pageOf(r), r.al(), r.bl(), false, r.cx);
}

void VideoBios::teletype0E(Registers& r) {
  teletype(r.al());
}

void VideoBios::getMode0F(Registers& r) {
  r.ax = static_cast<std::uint16_t>(columns() << 8 | mode());
  r.setBh(static_cast<std::uint8_t>(activePage()));
}

void VideoBios::font11(Registers& r) {
  // Loading a font (the 1xh forms also fit the screen to it): the rows are
  // the scan lines over the character height. The glyphs are the terminal's.
  switch (r.al()) {
    case 0x10:  // the program's own font, BH lines a character
      loadFont(r.bh());
      break;
    case 0x11:
      loadFont(14);
      break;
    case 0x12:
      loadFont(8);
      break;
    case 0x14:
      loadFont(16);
      break;
    case 0x30:
      fontInformation(r);
      break;
    default:
      break;
  }
}

void VideoBios::fontInformation(Registers& r) {
  // The height and last row of the screen as it is, and the table asked for.
  r.cx = bda::Get16(memory_, bda::kCharHeight);
  r.setDl(static_cast<std::uint8_t>(rows() - 1));
  std::uint8_t code = r.bh();
  if (code <= 1) {
    // The vectors of the graphics fonts, INT 1Fh and INT 43h.
    std::uint32_t vector = code == 0 ? 0x1F * 4 : 0x43 * 4;
    r.bp = memory_.read16(vector);
    r.es = memory_.read16(vector + 2);
    return;
  }
  for (const RomFont& font : kRomFonts) {
    if (font.code == code) {
      r.es = kVideoRomSegment;
      r.bp = font.offset;
    }
  }
}

void VideoBios::egaInformation12(Registers& r) {
  switch (r.bl()) {
    case 0x10:  // EGA information: colour, 256 KB
      r.bx = mode() == 7 ? 0x0103 : 0x0003;
      r.cx = 0;
      break;
    case 0x30:  // the scan lines of the text modes set from now on
      if (r.al() <= 2) {
        static constexpr int kLines[] = {200, 350, 400};
        scanLines_ = kLines[r.al()];
        r.setAl(0x12);
      }
      break;
    default:
      break;
  }
}

void VideoBios::displayCode1A(Registers& r) {
  if (r.al() == 0x00) {
    r.setAl(0x1A);
    r.bx = mode() == 7 ? 0x0007 : 0x0008;  // VGA, mono or colour display
  }
}

void VideoBios::stateInformation1B(Registers& r) {
  if (r.bx != 0) return;
  // 64 bytes at ES:DI: the data area's fields, and what they mean for the
  // adapter, in the order a VGA BIOS gives them.
  std::uint32_t at = Memory::linear(r.es, r.di);
  for (std::uint32_t i = 0; i < 64; ++i) memory_.write8(at + i, 0);
  memory_.write16(at + 0x00, kStaticTableOffset);
  memory_.write16(at + 0x02, kVideoRomSegment);
  memory_.write8(at + 0x04, mode());
  memory_.write16(at + 0x05, static_cast<std::uint16_t>(columns()));
  memory_.write16(at + 0x07, bda::Get16(memory_, bda::kPageSize));
  memory_.write16(at + 0x09, bda::Get16(memory_, bda::kPageStart));
  for (std::uint16_t i = 0; i < 16; ++i)
    memory_.write8(at + 0x0B + i,
                   bda::Get8(memory_, static_cast<std::uint16_t>(bda::kCursorPos + i)));
  memory_.write16(at + 0x1B, bda::Get16(memory_, bda::kCursorShape));
  memory_.write8(at + 0x1D, static_cast<std::uint8_t>(activePage()));
  memory_.write16(at + 0x1E, bda::Get16(memory_, bda::kCrtcPort));
  std::uint8_t control = bda::Get8(memory_, bda::kModeControl);
  memory_.write8(at + 0x20, control);
  memory_.write8(at + 0x22, static_cast<std::uint8_t>(rows()));
  memory_.write16(at + 0x23, bda::Get16(memory_, bda::kCharHeight));
  bool mono = mode() == 7;
  memory_.write8(at + 0x25, mono ? 0x07 : 0x08);  // VGA with a mono or colour display
  memory_.write16(at + 0x27, mono ? 0 : 16);
  memory_.write8(at + 0x29, static_cast<std::uint8_t>(pageCount()));
  memory_.write8(at + 0x2A, modeScanLines_ == 200 ? 0 : modeScanLines_ == 350 ? 1 : 2);
  // Blinking or intensity, and a mono display in mode 7.
  memory_.write8(at + 0x2D, static_cast<std::uint8_t>((control & 0x20) | (mono ? 0x04 : 0)));
  memory_.write8(at + 0x31, 3);  // 256 KB
  r.setAl(0x1B);
}

bool VideoBios::wroteSomething() const {
  if (wrote_) return true;
  for (std::uint32_t i = 0; i < kTextWindow / 2; ++i) {
    if (memory_.read16(segmentBase() + i * 2) != (kBlankAttr << 8 | ' ')) return true;
  }
  return false;
}

bool VideoBios::ownsPort(std::uint16_t port) const {
  switch (port) {
    case 0x3B4:
    case 0x3B5:
    case 0x3BA:
    case 0x3D4:
    case 0x3D5:
    case 0x3DA:
      return true;
    default:
      return false;
  }
}

std::uint8_t VideoBios::portIn(std::uint16_t port) {
  switch (port & 0x0F) {
    case 0x04:
      return crtcIndex_;
    case 0x05:
      return crtcIndex_ < crtc_.size() ? crtc_[crtcIndex_] : 0xFF;
    default: {
      // Input status: display enable and vertical retrace come and go with
      // each read, so that loops waiting for either end at once.
      ++statusReads_;
      std::uint8_t status = (statusReads_ & 1) ? 0x01 : 0x00;
      if ((statusReads_ & 6) == 6) status |= 0x08;
      return status;
    }
  }
}

void VideoBios::portOut(std::uint16_t port, std::uint8_t value) {
  switch (port & 0x0F) {
    case 0x04:
      crtcIndex_ = value;
      return;
    case 0x05:
      if (crtcIndex_ < crtc_.size()) crtc_[crtcIndex_] = value;
      return;
    default:
      return;
  }
}

void VideoBios::showOn(VideoMemory& video) const {
  video.mode = mode();
  video.rows = rows();
  int cols = columns();
  unsigned start = static_cast<unsigned>(crtc_[kStartHigh] << 8 | crtc_[kStartLow]);
  std::uint32_t base = segmentBase();
  std::uint32_t wrap = kTextWindow;  // the adapter's memory wraps
  // With blinking on, bit 7 makes a character blink, not its background
  // bright.
  video.blink = (bda::Get8(memory_, bda::kModeControl) & 0x20) != 0;
  for (int r = 0; r < video.rows; ++r) {
    for (int c = 0; c < kScreenCols; ++c) {
      Cell& cell = video.cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
      if (c >= cols) {
        cell = Cell{};
        continue;
      }
      std::uint32_t offset = ((start + static_cast<unsigned>(r * cols + c)) * 2) % wrap;
      cell.ch = memory_.read8(base + offset);
      cell.attr = memory_.read8(base + offset + 1);
    }
  }
  unsigned at = static_cast<unsigned>(crtc_[kCursorHigh] << 8 | crtc_[kCursorLow]);
  int cellIndex = static_cast<int>(at) - static_cast<int>(start);
  bool onScreen = cellIndex >= 0 && cellIndex < video.rows * cols;
  video.cursorRow = onScreen ? cellIndex / cols + 1 : 1;
  video.cursorCol = onScreen ? cellIndex % cols + 1 : 1;
  // Bit 5 of the start line turns the cursor off; so does a start below the end.
  std::uint8_t startLine = crtc_[kCursorStart];
  video.cursorVisible =
      onScreen && !(startLine & 0x20) && (startLine & 0x1F) <= (crtc_[kCursorEnd] & 0x1F);
}

}  // namespace dospc
