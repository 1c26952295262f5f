#include "dospc/bios/mouse_bios.hpp"

#include <algorithm>

namespace dospc {

namespace {
constexpr int kCellHeight = 8;
int CellWidth(int columns) {
  return columns == 40 ? 16 : 8;
}
}  // namespace

int MouseBios::x(int columns) const {
  return std::clamp((mouse_.col - 1) * CellWidth(columns), minX_, maxX_);
}

int MouseBios::y() const {
  return std::clamp((mouse_.row - 1) * kCellHeight, minY_, maxY_);
}

void MouseBios::reset(int columns) {
  mouse_.showLevel = -1;
  mouse_.presses = {};
  mouse_.releases = {};
  mouse_.screenMask = 0xFFFF;
  mouse_.cursorMask = 0x7700;
  minX_ = minY_ = 0;
  maxX_ = columns * CellWidth(columns) - 1;
  maxY_ = rows_ * kCellHeight - 1;
  mickeysX_ = 8;
  mickeysY_ = 16;
  lastX_ = x(columns);
  lastY_ = y();
}

const MouseBios::Service* MouseBios::findService(std::uint16_t ax) {
  using M = MouseBios;
  static constexpr Service kServices[] = {
      {0x00, "reset", &M::reset00},
      {0x01, "show pointer", &M::show01},
      {0x02, "hide pointer", &M::hide02},
      {0x03, "position and buttons", &M::position03},
      {0x04, "set position", &M::setPosition04},
      {0x05, "press data", &M::pressData05},
      {0x06, "release data", &M::releaseData06},
      {0x07, "horizontal range", &M::horizontalRange07},
      {0x08, "vertical range", &M::verticalRange08},
      {0x0A, "text pointer", &M::textCursor0A},
      {0x0B, "motion counters", &M::motion0B},
      {0x0F, "mickey ratio", &M::mickeyRatio0F},
      {0x1A, "set sensitivity", &M::setSensitivity1A},
      {0x1B, "get sensitivity", &M::getSensitivity1B},
      {0x1D, "set page", &M::setPage1D},
      {0x1E, "get page", &M::getPage1E},
      {0x21, "software reset", &M::reset00},
      {0x24, "version", &M::version24},
  };
  for (const Service& s : kServices) {
    if (s.ax == ax) return &s;
  }
  return nullptr;
}

void MouseBios::int33(Registers& r, int columns, int rows) {
  if (!mouse_.present) return;  // no driver: the vector leads nowhere
  rows_ = rows;
  // Event handlers and the like are not offered: they change nothing.
  if (const Service* service = findService(r.ax)) (this->*service->serve)(r, columns);
}

void MouseBios::reset00(Registers& r, int columns) {
  reset(columns);
  r.ax = 0xFFFF;
  r.bx = 2;
}

void MouseBios::show01(Registers&, int) {
  if (mouse_.showLevel < 0) ++mouse_.showLevel;
}

void MouseBios::hide02(Registers&, int) {
  --mouse_.showLevel;
}

void MouseBios::position03(Registers& r, int columns) {
  r.bx = mouse_.buttons;
  r.cx = static_cast<std::uint16_t>(x(columns));
  r.dx = static_cast<std::uint16_t>(y());
}

void MouseBios::setPosition04(Registers& r, int columns) {
  mouse_.col =
      std::clamp(r.cx, static_cast<std::uint16_t>(minX_), static_cast<std::uint16_t>(maxX_)) /
          CellWidth(columns) +
      1;
  mouse_.row =
      std::clamp(r.dx, static_cast<std::uint16_t>(minY_), static_cast<std::uint16_t>(maxY_)) /
          kCellHeight +
      1;
  mouse_.col = std::clamp(mouse_.col, 1, columns);
  mouse_.row = std::clamp(mouse_.row, 1, rows_);
}

void MouseBios::buttonData(Registers& r, int columns, bool presses) {
  std::size_t b = std::min<std::size_t>(r.bx, 2);
  auto& counts = presses ? mouse_.presses : mouse_.releases;
  r.ax = mouse_.buttons;
  r.bx = static_cast<std::uint16_t>(std::min(counts[b], 0xFFFF));
  counts[b] = 0;
  r.cx = static_cast<std::uint16_t>(x(columns));
  r.dx = static_cast<std::uint16_t>(y());
}

void MouseBios::pressData05(Registers& r, int columns) {
  buttonData(r, columns, true);
}

void MouseBios::releaseData06(Registers& r, int columns) {
  buttonData(r, columns, false);
}

void MouseBios::horizontalRange07(Registers& r, int) {
  minX_ = std::min<int>(r.cx, r.dx);
  maxX_ = std::max<int>(r.cx, r.dx);
}

void MouseBios::verticalRange08(Registers& r, int) {
  minY_ = std::min<int>(r.cx, r.dx);
  maxY_ = std::max<int>(r.cx, r.dx);
}

void MouseBios::textCursor0A(Registers& r, int) {
  if (r.bx == 0) {  // the software text cursor; the hardware one is the terminal's
    mouse_.screenMask = r.cx;
    mouse_.cursorMask = r.dx;
  }
}

void MouseBios::motion0B(Registers& r, int columns) {
  int nowX = x(columns), nowY = y();
  r.cx = static_cast<std::uint16_t>((nowX - lastX_) * mickeysX_ / 8);
  r.dx = static_cast<std::uint16_t>((nowY - lastY_) * mickeysY_ / 8);
  lastX_ = nowX;
  lastY_ = nowY;
}

void MouseBios::mickeyRatio0F(Registers& r, int) {
  mickeysX_ = std::max<std::uint16_t>(r.cx, 1);
  mickeysY_ = std::max<std::uint16_t>(r.dx, 1);
}

void MouseBios::setSensitivity1A(Registers& r, int) {
  sensitivity_[0] = r.bx;
  sensitivity_[1] = r.cx;
  sensitivity_[2] = r.dx;
}

void MouseBios::getSensitivity1B(Registers& r, int) {
  r.bx = sensitivity_[0];
  r.cx = sensitivity_[1];
  r.dx = sensitivity_[2];
}

void MouseBios::setPage1D(Registers& r, int) {
  page_ = r.bx;
}

void MouseBios::getPage1E(Registers& r, int) {
  r.bx = page_;
}

void MouseBios::version24(Registers& r, int) {
  r.bx = 0x0626;  // driver version 6.26
  r.cx = 0x0400;  // a PS/2 mouse, no IRQ of its own to report
}

}  // namespace dospc
