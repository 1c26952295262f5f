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

// Scan codes of the letter keys, for Alt+letter (character 0) and plain letters.
constexpr std::uint8_t kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                          0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                          0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
constexpr BiosKey Alt(char letter) {
  return BiosKey{kLetterScan[(letter | 0x20) - 'a'], 0};
}
// Ctrl+letter gives character 1 to 26 with the letter's scan code.
constexpr BiosKey Ctrl(char letter) {
  return BiosKey{kLetterScan[(letter | 0x20) - 'a'],
                 static_cast<std::uint8_t>((letter | 0x20) - 'a' + 1)};
}
// A printable character as the keyboard would deliver it.
constexpr BiosKey Char(std::uint8_t c) {
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return BiosKey{kLetterScan[(c | 0x20) - 'a'], c};
  if (c == ' ') return kSpace;
  return BiosKey{0, c};
}
}  // namespace keys
