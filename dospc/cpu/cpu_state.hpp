// What the PC's services see of the machine: a copy of the CPU's registers and
// the PC's memory. Interrupt and port handlers work on these, never on the CPU
// engine, so that each service can be tested and fuzzed without a CPU.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

namespace dospc {

// The 8086 registers a service reads and changes. The CPU loads them into a
// handler's copy before the call and stores them back after it.
struct Registers {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, bp = 0, sp = 0;
  std::uint16_t cs = 0, ds = 0, es = 0, ss = 0, ip = 0, flags = 0x0202;

  static constexpr std::uint16_t kCarry = 0x0001;
  static constexpr std::uint16_t kZero = 0x0040;
  static constexpr std::uint16_t kTrap = 0x0100;
  static constexpr std::uint16_t kInterrupt = 0x0200;

  std::uint8_t al() const { return ax & 0xFF; }
  std::uint8_t ah() const { return ax >> 8; }
  std::uint8_t bl() const { return bx & 0xFF; }
  std::uint8_t bh() const { return bx >> 8; }
  std::uint8_t cl() const { return cx & 0xFF; }
  std::uint8_t ch() const { return cx >> 8; }
  std::uint8_t dl() const { return dx & 0xFF; }
  std::uint8_t dh() const { return dx >> 8; }
  void setAl(std::uint8_t v) { ax = (ax & 0xFF00) | v; }
  void setAh(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0x00FF) | (v << 8)); }
  void setBl(std::uint8_t v) { bx = (bx & 0xFF00) | v; }
  void setBh(std::uint8_t v) { bx = static_cast<std::uint16_t>((bx & 0x00FF) | (v << 8)); }
  void setCl(std::uint8_t v) { cx = (cx & 0xFF00) | v; }
  void setCh(std::uint8_t v) { cx = static_cast<std::uint16_t>((cx & 0x00FF) | (v << 8)); }
  void setDl(std::uint8_t v) { dx = (dx & 0xFF00) | v; }
  void setDh(std::uint8_t v) { dx = static_cast<std::uint16_t>((dx & 0x00FF) | (v << 8)); }

  bool carry() const { return flags & kCarry; }
  void setCarry(bool on) { flags = on ? (flags | kCarry) : (flags & ~kCarry); }
  bool zero() const { return flags & kZero; }
  void setZero(bool on) { flags = on ? (flags | kZero) : (flags & ~kZero); }
};

// The PC's first megabyte and the 64 KB above it that a segment of FFFFh
// reaches. Every access is wrapped into it, so no address a program forms
// can reach host memory. The CPU engine maps this same storage.
class Memory {
 public:
  static constexpr std::uint32_t kSize = 0x110000;

  static constexpr std::uint32_t linear(std::uint16_t segment, std::uint16_t offset) {
    return (static_cast<std::uint32_t>(segment) << 4) + offset;
  }

  std::uint8_t* data() { return bytes_.data(); }
  const std::uint8_t* data() const { return bytes_.data(); }

  std::uint8_t read8(std::uint32_t address) const { return bytes_[address % kSize]; }
  std::uint16_t read16(std::uint32_t address) const {
    return static_cast<std::uint16_t>(read8(address) | (read8(address + 1) << 8));
  }
  void write8(std::uint32_t address, std::uint8_t value) { bytes_[address % kSize] = value; }
  void write16(std::uint32_t address, std::uint16_t value) {
    write8(address, value & 0xFF);
    write8(address + 1, value >> 8);
  }
  // Copies that wrap byte by byte at the end of memory, as the engine would.
  void readBlock(std::uint32_t address, void* to, std::uint32_t count) const {
    auto* out = static_cast<std::uint8_t*>(to);
    for (std::uint32_t i = 0; i < count; ++i) out[i] = read8(address + i);
  }
  void writeBlock(std::uint32_t address, const void* from, std::uint32_t count) {
    const auto* in = static_cast<const std::uint8_t*>(from);
    for (std::uint32_t i = 0; i < count; ++i) write8(address + i, in[i]);
  }

 private:
  alignas(4096) std::array<std::uint8_t, kSize> bytes_{};
};

// DOS's console device stands on the BIOS keyboard and teletype. The BIOS side
// implements it; the DOS services call it for CON and the console functions.
class ConsoleDevice {
 public:
  virtual ~ConsoleDevice() = default;
  virtual bool keyReady() = 0;                  // a key is waiting; never blocks
  virtual std::uint16_t readKey() = 0;          // waits for a key: scan code << 8 | character
  virtual void writeChar(std::uint8_t ch) = 0;  // teletype output, control codes obeyed
  virtual int cursorColumn() = 0;               // where the next character goes, from 0
  virtual bool takeBreak() = 0;                 // Ctrl+C or Ctrl+Break seen since the last call
};

// Where teletype output on an 80-column screen leaves the cursor's column:
// for consoles that keep no screen, so that DOS's tab stops fall where a
// screen would put them.
inline int NextColumn(int column, std::uint8_t ch) {
  switch (ch) {
    case 0x07:  // bell
    case 0x0A:  // line feed: the same column, one row down
      return column;
    case 0x08:
      return column > 0 ? column - 1 : 0;
    case 0x0D:
      return 0;
    default:
      return column + 1 < 80 ? column + 1 : 0;
  }
}

}  // namespace dospc
