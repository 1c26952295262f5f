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

int VideoBios::pageCount() const {
  return mode() == 7 ? 1 : 8;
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
  row = std::min(pos >> 8, kRows - 1);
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
  setMode(3, true);
}

void VideoBios::setMode(std::uint8_t newMode, bool clear) {
  bda::Set8(memory_, bda::kVideoMode, newMode);
  bda::Set16(memory_, bda::kColumns, static_cast<std::uint16_t>(columns()));
  bda::Set16(memory_, bda::kPageSize, columns() == 40 ? 0x800 : 0x1000);
  bda::Set8(memory_, bda::kRowsLess1, kRows - 1);
  bda::Set16(memory_, bda::kCharHeight, 16);
  bda::Set16(memory_, bda::kCrtcPort, newMode == 7 ? 0x3B4 : 0x3D4);
  bda::Set8(memory_, bda::kModeControl, 0x29);  // text, video on, blink
  bda::Set8(memory_, bda::kActivePage, 0);
  bda::Set16(memory_, bda::kPageStart, 0);
  crtc_[kStartHigh] = crtc_[kStartLow] = 0;
  for (int page = 0; page < 8; ++page) setCursor(page, 0, 0);
  setShape(newMode == 7 ? 0x0B : 0x06, newMode == 7 ? 0x0C : 0x07);
  if (clear) {
    std::uint32_t words = newMode == 7 ? 0x800 : 0x4000;  // B000h: 4 KB; B800h: 32 KB
    for (std::uint32_t i = 0; i < words; ++i) memory_.write16(segmentBase() + i * 2, 0x0720);
  }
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
  bottom = std::min(bottom, kRows - 1);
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
  int last = kRows * columns();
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
  if (row >= kRows) {
    // The new line takes the attribute of the cell the cursor stands on.
    std::uint8_t fill = memory_.read8(cellAddress(page, kRows - 1, col) + 1);
    noteScrolledOff(page, 1);
    scroll(page, 1, fill, 0, 0, kRows - 1, columns() - 1, true);
    row = kRows - 1;
  }
  setCursor(page, row, col);
}

void VideoBios::writeString(Registers& r) {
  int page = std::min<int>(r.bh(), pageCount() - 1);
  int savedRow = 0, savedCol = 0;
  cursor(page, savedRow, savedCol);
  setCursor(page, std::min<int>(r.dh(), kRows - 1), std::min<int>(r.dl(), columns() - 1));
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
  setCursor(pageOf(r), std::min<int>(r.dh(), kRows - 1), std::min<int>(r.dl(), columns() - 1));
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
  if (r.al() > 0 && r.al() < kRows && r.ch() == 0 && r.cl() == 0 && r.dh() >= kRows - 1 &&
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
  if (r.al() == 0x30) {  // font information: 16 lines a character, 25 rows
    r.cx = 16;
    r.setDl(kRows - 1);
  }
}

void VideoBios::egaInformation12(Registers& r) {
  if (r.bl() == 0x10) {  // EGA information: colour, 256 KB
    r.bx = mode() == 7 ? 0x0103 : 0x0003;
    r.cx = 0;
  }
}

void VideoBios::displayCode1A(Registers& r) {
  if (r.al() == 0x00) {
    r.setAl(0x1A);
    r.bx = mode() == 7 ? 0x0007 : 0x0008;  // VGA, mono or colour display
  }
}

bool VideoBios::wroteSomething() const {
  if (wrote_) return true;
  std::uint32_t words = mode() == 7 ? 0x800 : 0x4000;
  for (std::uint32_t i = 0; i < words; ++i) {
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
  int cols = columns();
  unsigned start = static_cast<unsigned>(crtc_[kStartHigh] << 8 | crtc_[kStartLow]);
  std::uint32_t base = segmentBase();
  std::uint32_t window = mode() == 7 ? 0x1000 : 0x8000;  // the adapter's memory wraps
  // With blinking on, bit 7 makes a character blink, not its background
  // bright: the terminal shows it steady on the dark background.
  std::uint8_t attrMask = (bda::Get8(memory_, bda::kModeControl) & 0x20) ? 0x7F : 0xFF;
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kScreenCols; ++c) {
      Cell& cell = video.cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
      if (c >= cols) {
        cell = Cell{};
        continue;
      }
      std::uint32_t offset = ((start + static_cast<unsigned>(r * cols + c)) * 2) % window;
      cell.ch = memory_.read8(base + offset);
      cell.attr = memory_.read8(base + offset + 1) & attrMask;
    }
  }
  unsigned at = static_cast<unsigned>(crtc_[kCursorHigh] << 8 | crtc_[kCursorLow]);
  int cellIndex = static_cast<int>(at) - static_cast<int>(start);
  bool onScreen = cellIndex >= 0 && cellIndex < kRows * cols;
  video.cursorRow = onScreen ? cellIndex / cols + 1 : 1;
  video.cursorCol = onScreen ? cellIndex % cols + 1 : 1;
  // Bit 5 of the start line turns the cursor off; so does a start below the end.
  std::uint8_t startLine = crtc_[kCursorStart];
  video.cursorVisible =
      onScreen && !(startLine & 0x20) && (startLine & 0x1F) <= (crtc_[kCursorEnd] & 0x1F);
}

}  // namespace dospc
