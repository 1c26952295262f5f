// BIOS keys: scan code and character, as the keyboard buffer holds them.
#pragma once

#include <cstdint>

struct BiosKey {
  std::uint8_t scan = 0;
  std::uint8_t ch = 0;
  constexpr std::uint16_t code() const { return static_cast<std::uint16_t>(scan << 8 | ch); }
  constexpr bool operator==(const BiosKey&) const = default;
  constexpr bool extended() const { return ch == 0 || ch == 0xE0; }
};

namespace keys {
constexpr BiosKey kEnter{0x1C, 13};
constexpr BiosKey kCtrlEnter{0x1C, 10};
constexpr BiosKey kEsc{0x01, 27};
constexpr BiosKey kBackspace{0x0E, 8};
constexpr BiosKey kTab{0x0F, 9};
constexpr BiosKey kShiftTab{0x0F, 0};
constexpr BiosKey kSpace{0x39, ' '};
constexpr BiosKey kCtrlBreak{0x00, 0};
constexpr BiosKey kUp{0x48, 0};
constexpr BiosKey kDown{0x50, 0};
constexpr BiosKey kLeft{0x4B, 0};
constexpr BiosKey kRight{0x4D, 0};
constexpr BiosKey kHome{0x47, 0};
constexpr BiosKey kEnd{0x4F, 0};
constexpr BiosKey kPgUp{0x49, 0};
constexpr BiosKey kPgDn{0x51, 0};
constexpr BiosKey kIns{0x52, 0};
constexpr BiosKey kDel{0x53, 0};
constexpr BiosKey kF1{0x3B, 0};
constexpr BiosKey kF2{0x3C, 0};
constexpr BiosKey kF3{0x3D, 0};
constexpr BiosKey kF4{0x3E, 0};
constexpr BiosKey kF5{0x3F, 0};
constexpr BiosKey kF6{0x40, 0};
constexpr BiosKey kF7{0x41, 0};
constexpr BiosKey kF8{0x42, 0};
constexpr BiosKey kF9{0x43, 0};
constexpr BiosKey kF10{0x44, 0};
constexpr BiosKey kAltS{0x1F, 0};
constexpr BiosKey kAltD{0x20, 0};
constexpr BiosKey kAltE{0x12, 0};
// A typed character that code page 437 lacks (Console::keyText); no PC key
// has this scan code.
constexpr BiosKey kUnicode{0xFF, 0};

// The scan code of each printable ASCII character on a US keyboard (shifted
// characters share their key's code), from 0x20 to 0x7E.
constexpr std::uint8_t kAsciiScan[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //  !"#$%&'
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ()*+,-./
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 01234567
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 89:;<=>?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ABCDEFG
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // HIJKLMNO
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // PQRSTUVW
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // XYZ[\]^_
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // `abcdefg
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // hijklmno
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // pqrstuvw
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // xyz{|}~
};
// The scan code of a printable ASCII character; 0 for any other byte.
constexpr std::uint8_t AsciiScan(std::uint8_t c) {
  return c >= 0x20 && c <= 0x7E ? kAsciiScan[c - 0x20] : 0;
}
// Alt+letter: the letter key's scan code, character 0.
constexpr BiosKey Alt(char letter) {
  return BiosKey{AsciiScan(static_cast<std::uint8_t>(letter)), 0};
}
// Ctrl+letter gives character 1 to 26 with the letter's scan code.
constexpr BiosKey Ctrl(char letter) {
  return BiosKey{AsciiScan(static_cast<std::uint8_t>(letter)),
                 static_cast<std::uint8_t>((letter | 0x20) - 'a' + 1)};
}
// A printable character as the keyboard would deliver it.
constexpr BiosKey Char(std::uint8_t c) {
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return BiosKey{AsciiScan(c), c};
  if (c == ' ') return kSpace;
  return BiosKey{0, c};
}
}  // namespace keys
