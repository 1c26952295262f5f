// The command processor's program as DOS loads it: a few bytes of code
// that hand every turn to the interpreter in C++ and make the DOS call it
// asks for, and the places in its segment where it puts what those calls
// read (names, the EXEC parameter block, the tail, a buffer).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace dospc::command {

// The full DOS name of the command processor every program's COMSPEC names.
inline constexpr std::string_view kComspec = "C:\\COMMAND.COM";

// The vector of the interpreter's turn. The program reaches its stub by a far
// call, so a program that takes the vector over changes nothing here.
constexpr std::uint8_t kTurnVector = 0xFD;

// Offsets in the command processor's segment (its PSP's).
namespace layout {
constexpr std::uint16_t kTurn = 0x103;    // PUSHF, far call of the turn, INT 21h, JMP back
constexpr std::uint16_t kClear = 0x10D;   // INT 10h (scroll) and the cursor home, then kTurn
constexpr std::uint16_t kSerial = 0x119;  // the word that tells one run of the program from another
constexpr std::uint16_t kName = 0x180;    // ASCIIZ, 128 bytes
constexpr std::uint16_t kParameters = 0x200;
constexpr std::uint16_t kFcb1 = 0x220;
constexpr std::uint16_t kFcb2 = 0x250;
constexpr std::uint16_t kTail = 0x280;  // count, up to 126 bytes, CR
constexpr std::uint16_t kBuffer = 0x300;
constexpr std::uint16_t kBufferSize = 0x1000;
constexpr std::uint16_t kStackTop = 0x17FE;
constexpr std::uint16_t kParagraphs = 0x180;  // what the program keeps of its block
}  // namespace layout

// The .COM image: its code at 100h.
std::vector<std::uint8_t> CommandImage();

// True when a DOS name (full, upper case) is the command processor's.
bool IsComspec(std::string_view fullName);

}  // namespace dospc::command
