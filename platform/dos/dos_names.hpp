// What a DOS name may be, for the shell's DOS layer and the PC's kernel
// alike: the characters an 8.3 name holds, and the device names that stand
// for a device in every directory and with any extension.
#pragma once

#include <cstdint>
#include <string_view>

namespace dos {

// Characters no DOS name holds; a path could not carry them either.
constexpr std::string_view kNeverInNames = "\\:*?";
// Characters an 8.3 name does not hold beside those.
constexpr std::string_view kNotInShortNames = " \"+,./;<=>[]|";

// Whether c may stand in an 8.3 name: no control character and none of the
// two sets above.
constexpr bool InShortName(char c) {
  return static_cast<unsigned char>(c) >= 0x20 && kNeverInNames.find(c) == std::string_view::npos &&
         kNotInShortNames.find(c) == std::string_view::npos;
}

// DOS's character devices. None has hardware behind it: the printers and
// serial lines take output and give end of input, as NUL does.
enum class Device : std::uint8_t {
  kNone,
  kCon,    // CON
  kNul,    // NUL
  kPrn,    // PRN, LPT1-LPT3
  kAux,    // AUX, COM1-COM4
  kClock,  // CLOCK$
};

// The device a DOS name stands for, in any directory and with any
// extension, in any letter case; kNone for any other name.
Device DeviceOf(std::string_view dosName);

}  // namespace dos
