// The program segment prefix: the fields DOS, the loader and EXEC keep in
// the 256 bytes before a program, and its handle table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dospc/cpu/cpu_state.hpp"

namespace dospc {

namespace psp {
constexpr std::uint16_t kTopSegment = 0x02;     // first paragraph after the program's block
constexpr std::uint16_t kTerminate = 0x0A;      // INT 22h address at the time of loading
constexpr std::uint16_t kBreak = 0x0E;          // INT 23h
constexpr std::uint16_t kCriticalError = 0x12;  // INT 24h
constexpr std::uint16_t kParent = 0x16;
constexpr std::uint16_t kHandles = 0x18;  // the handle table while it is the PSP's own
constexpr std::uint16_t kEnvironment = 0x2C;
constexpr std::uint16_t kStack = 0x2E;          // SS:SP at the last INT 21h call
constexpr std::uint16_t kHandleCount = 0x32;    // entries of the handle table
constexpr std::uint16_t kHandlePointer = 0x34;  // far address of the handle table
constexpr std::uint16_t kPrevious = 0x38;
constexpr std::uint16_t kVersion = 0x40;
constexpr std::uint16_t kDosCall = 0x50;  // INT 21h; RETF
constexpr std::uint16_t kFcb1 = 0x5C;
constexpr std::uint16_t kFcb2 = 0x6C;
constexpr std::uint16_t kTail = 0x80;
constexpr std::size_t kLongestTail = 126;  // bytes before the closing CR
constexpr std::uint16_t kParagraphs = 0x10;
// The handle table a PSP starts with: 20 entries at kHandles.
constexpr std::uint16_t kStandardHandles = 20;
// An entry of the handle table that holds no open file.
constexpr std::uint8_t kNoHandle = 0xFF;
}  // namespace psp

// Gives the PSP at segment an empty handle table of its own, as every new
// process gets before its handles are opened or inherited.
inline void EmptyHandleTable(Memory& memory, std::uint16_t segment) {
  std::uint32_t base = Memory::linear(segment, 0);
  memory.write16(base + psp::kHandleCount, psp::kStandardHandles);
  memory.write16(base + psp::kHandlePointer, psp::kHandles);
  memory.write16(base + psp::kHandlePointer + 2, segment);
  for (std::uint32_t i = 0; i < psp::kStandardHandles; ++i) {
    memory.write8(base + psp::kHandles + i, psp::kNoHandle);
  }
}

}  // namespace dospc
