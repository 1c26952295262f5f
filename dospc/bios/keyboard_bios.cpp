#include "dospc/bios/keyboard_bios.hpp"

#include "dospc/bios/bios_data.hpp"

namespace dospc {

namespace {

// The functions 00h-02h are the old keyboard's: keys only the enhanced
// keyboard has are given as the old one's (E0h prefix character cleared).
std::uint16_t AsOldKeyboard(std::uint16_t key) {
  if ((key & 0xFF) == 0xE0 && (key >> 8) != 0) return key & 0xFF00;
  return key;
}

}  // namespace

void KeyboardBios::reset() {
  bda::Set16(memory_, bda::kKeyBufferStart, bda::kKeyBuffer);
  bda::Set16(memory_, bda::kKeyBufferEnd, bda::kKeyBuffer + 32);
  bda::Set16(memory_, bda::kKeyHead, bda::kKeyBuffer);
  bda::Set16(memory_, bda::kKeyTail, bda::kKeyBuffer);
  bda::Set8(memory_, bda::kKeyFlags1, 0);
  bda::Set8(memory_, bda::kKeyFlags2, 0);
}

std::uint16_t KeyboardBios::advance(std::uint16_t offset) const {
  std::uint16_t start = bda::Get16(memory_, bda::kKeyBufferStart);
  std::uint16_t end = bda::Get16(memory_, bda::kKeyBufferEnd);
  offset = static_cast<std::uint16_t>(offset + 2);
  // A program may have moved the buffer; one that makes no sense is taken as
  // the default, so that keys still arrive.
  if (end <= start || end - start < 4) {
    start = bda::kKeyBuffer;
    end = bda::kKeyBuffer + 32;
  }
  return offset >= end || offset < start ? start : offset;
}

bool KeyboardBios::full() const {
  return advance(bda::Get16(memory_, bda::kKeyTail)) == bda::Get16(memory_, bda::kKeyHead);
}

bool KeyboardBios::push(std::uint16_t key) {
  std::uint16_t tail = bda::Get16(memory_, bda::kKeyTail);
  std::uint16_t next = advance(tail);
  if (next == bda::Get16(memory_, bda::kKeyHead)) return false;
  memory_.write16(bda::kBase + tail, key);
  bda::Set16(memory_, bda::kKeyTail, next);
  // The Ins key toggles the insert state, as the BIOS keeps it.
  if (key == 0x5200 || key == 0x52E0)
    bda::Set8(memory_, bda::kKeyFlags1, bda::Get8(memory_, bda::kKeyFlags1) ^ 0x80);
  return true;
}

std::optional<std::uint16_t> KeyboardBios::peek() const {
  std::uint16_t head = bda::Get16(memory_, bda::kKeyHead);
  if (head == bda::Get16(memory_, bda::kKeyTail)) return std::nullopt;
  return memory_.read16(bda::kBase + head);
}

std::optional<std::uint16_t> KeyboardBios::pop() {
  std::optional<std::uint16_t> key = peek();
  if (key) bda::Set16(memory_, bda::kKeyHead, advance(bda::Get16(memory_, bda::kKeyHead)));
  return key;
}

KeyboardBios::Result KeyboardBios::int16(Registers& r) {
  switch (r.ah()) {
    case 0x00:
    case 0x10: {
      std::optional<std::uint16_t> key = pop();
      if (!key) return Result::kWaiting;
      r.ax = r.ah() == 0x00 ? AsOldKeyboard(*key) : *key;
      return Result::kDone;
    }
    case 0x01:
    case 0x11: {
      std::optional<std::uint16_t> key = peek();
      r.setZero(!key);
      if (!key) return Result::kPolled;
      r.ax = r.ah() == 0x01 ? AsOldKeyboard(*key) : *key;
      return Result::kDone;
    }
    case 0x02:
      r.setAl(bda::Get8(memory_, bda::kKeyFlags1));
      return Result::kDone;
    case 0x12:
      r.setAl(bda::Get8(memory_, bda::kKeyFlags1));
      r.setAh(bda::Get8(memory_, bda::kKeyFlags2));
      return Result::kDone;
    case 0x05:
      r.setAl(push(r.cx) ? 0 : 1);
      return Result::kDone;
    case 0x0A:
      r.bx = 0xAB41;  // an enhanced keyboard
      return Result::kDone;
    default:
      return Result::kDone;  // typematic rate, click: nothing to change here
  }
}

}  // namespace dospc
