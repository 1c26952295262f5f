// The BIOS data area at 0040:0000: the fields the BIOS services keep there,
// where programs read them directly as well.
#pragma once

#include <cstdint>

#include "dospc/cpu/cpu_state.hpp"

namespace dospc::bda {

constexpr std::uint16_t kSegment = 0x0040;
constexpr std::uint32_t kBase = 0x400;

constexpr std::uint16_t kEquipment = 0x10;       // word
constexpr std::uint16_t kMemoryKb = 0x13;        // word
constexpr std::uint16_t kKeyFlags1 = 0x17;       // shift, ctrl, alt, the lock states
constexpr std::uint16_t kKeyFlags2 = 0x18;       // keys held down
constexpr std::uint16_t kKeyHead = 0x1A;         // word: offset in segment 40h of the next key
constexpr std::uint16_t kKeyTail = 0x1C;         // word: where the next key goes
constexpr std::uint16_t kKeyBuffer = 0x1E;       // 16 words by default
constexpr std::uint16_t kVideoMode = 0x49;       // byte
constexpr std::uint16_t kColumns = 0x4A;         // word
constexpr std::uint16_t kPageSize = 0x4C;        // word, bytes
constexpr std::uint16_t kPageStart = 0x4E;       // word: offset of the active page
constexpr std::uint16_t kCursorPos = 0x50;       // 8 words: column, row of each page
constexpr std::uint16_t kCursorShape = 0x60;     // word: end line, start line
constexpr std::uint16_t kActivePage = 0x62;      // byte
constexpr std::uint16_t kCrtcPort = 0x63;        // word: 3D4h or 3B4h
constexpr std::uint16_t kModeControl = 0x65;     // byte: bit 5 blink
constexpr std::uint16_t kTicks = 0x6C;           // dword: timer ticks since midnight
constexpr std::uint16_t kMidnight = 0x70;        // byte: the count passed midnight
constexpr std::uint16_t kBreakFlag = 0x71;       // byte: bit 7 Ctrl+Break seen
constexpr std::uint16_t kKeyBufferStart = 0x80;  // word
constexpr std::uint16_t kKeyBufferEnd = 0x82;    // word
constexpr std::uint16_t kRowsLess1 = 0x84;       // byte
constexpr std::uint16_t kCharHeight = 0x85;      // word

inline std::uint8_t Get8(const Memory& m, std::uint16_t field) {
  return m.read8(kBase + field);
}
inline std::uint16_t Get16(const Memory& m, std::uint16_t field) {
  return m.read16(kBase + field);
}
inline void Set8(Memory& m, std::uint16_t field, std::uint8_t v) {
  m.write8(kBase + field, v);
}
inline void Set16(Memory& m, std::uint16_t field, std::uint16_t v) {
  m.write16(kBase + field, v);
}

}  // namespace dospc::bda
