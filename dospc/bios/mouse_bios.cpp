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
  maxY_ = 25 * kCellHeight - 1;
  mickeysX_ = 8;
  mickeysY_ = 16;
  lastX_ = x(columns);
  lastY_ = y();
}

void MouseBios::int33(Registers& r, int columns) {
  if (!mouse_.present) return;  // no driver: the vector leads nowhere
  auto button = [&]() -> std::size_t { return std::min<std::size_t>(r.bx, 2); };
  switch (r.ax) {
    case 0x00:
    case 0x21:
      reset(columns);
      r.ax = 0xFFFF;
      r.bx = 2;
      return;
    case 0x01:
      if (mouse_.showLevel < 0) ++mouse_.showLevel;
      return;
    case 0x02:
      --mouse_.showLevel;
      return;
    case 0x03:
      r.bx = mouse_.buttons;
      r.cx = static_cast<std::uint16_t>(x(columns));
      r.dx = static_cast<std::uint16_t>(y());
      return;
    case 0x04:
      mouse_.col =
          std::clamp(r.cx, static_cast<std::uint16_t>(minX_), static_cast<std::uint16_t>(maxX_)) /
              CellWidth(columns) +
          1;
      mouse_.row =
          std::clamp(r.dx, static_cast<std::uint16_t>(minY_), static_cast<std::uint16_t>(maxY_)) /
              kCellHeight +
          1;
      mouse_.col = std::clamp(mouse_.col, 1, columns);
      mouse_.row = std::clamp(mouse_.row, 1, 25);
      return;
    case 0x05:
    case 0x06: {
      std::size_t b = button();
      auto& counts = r.ax == 0x05 ? mouse_.presses : mouse_.releases;
      r.ax = mouse_.buttons;
      r.bx = static_cast<std::uint16_t>(std::min(counts[b], 0xFFFF));
      counts[b] = 0;
      r.cx = static_cast<std::uint16_t>(x(columns));
      r.dx = static_cast<std::uint16_t>(y());
      return;
    }
    case 0x07:
      minX_ = std::min<int>(r.cx, r.dx);
      maxX_ = std::max<int>(r.cx, r.dx);
      return;
    case 0x08:
      minY_ = std::min<int>(r.cx, r.dx);
      maxY_ = std::max<int>(r.cx, r.dx);
      return;
    case 0x0A:
      if (r.bx == 0) {  // the software text cursor; the hardware one is the terminal's
        mouse_.screenMask = r.cx;
        mouse_.cursorMask = r.dx;
      }
      return;
    case 0x0B: {
      int nowX = x(columns), nowY = y();
      r.cx = static_cast<std::uint16_t>((nowX - lastX_) * mickeysX_ / 8);
      r.dx = static_cast<std::uint16_t>((nowY - lastY_) * mickeysY_ / 8);
      lastX_ = nowX;
      lastY_ = nowY;
      return;
    }
    case 0x0F:
      mickeysX_ = std::max<std::uint16_t>(r.cx, 1);
      mickeysY_ = std::max<std::uint16_t>(r.dx, 1);
      return;
    case 0x1A:
      sensitivity_[0] = r.bx;
      sensitivity_[1] = r.cx;
      sensitivity_[2] = r.dx;
      return;
    case 0x1B:
      r.bx = sensitivity_[0];
      r.cx = sensitivity_[1];
      r.dx = sensitivity_[2];
      return;
    case 0x1D:
      page_ = r.bx;
      return;
    case 0x1E:
      r.bx = page_;
      return;
    case 0x24:
      r.bx = 0x0626;  // driver version 6.26
      r.cx = 0x0400;  // a PS/2 mouse, no IRQ of its own to report
      return;
    default:
      return;  // event handlers and the like: not offered
  }
}

}  // namespace dospc
