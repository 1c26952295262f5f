#include "dospc/dos/command/command_image.hpp"

#include "dospc/cpu/pc.hpp"

namespace dospc::command {

std::vector<std::uint8_t> CommandImage() {
  constexpr std::uint16_t stub = Pc::stubOffset(kTurnVector);
  // clang-format off
  std::vector<std::uint8_t> image = {
      0xBC, layout::kStackTop & 0xFF, layout::kStackTop >> 8,  // 100: MOV SP, stack top
      0x9C,                                                    // 103: PUSHF
      0x9A, stub & 0xFF, stub >> 8, Pc::kBiosSegment & 0xFF,
      Pc::kBiosSegment >> 8,  // 104: CALL FAR the turn's stub
      0xCD, 0x21,             // 109: INT 21h, as the turn set it up
      0xEB, 0xF6,             // 10B: JMP 103
      0xCD, 0x10,             // 10D: INT 10h: the screen scrolled clear
      0xB4, 0x02,             // 10F: MOV AH, 2
      0xB7, 0x00,             // 111: MOV BH, 0
      0x31, 0xD2,             // 113: XOR DX, DX
      0xCD, 0x10,             // 115: INT 10h: the cursor home
      0xEB, 0xEA,             // 117: JMP 103
      0x00, 0x00,             // 119: the run's serial number, 0 until its first turn
  };
  // clang-format on
  return image;
}

bool IsComspec(std::string_view fullName) {
  return fullName == kComspec;
}

}  // namespace dospc::command
