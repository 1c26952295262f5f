// Loads a DOS program into the PC's memory as DOS does: an environment
// block, a PSP with the command tail, and the .COM image at PSP:0100h or the
// MZ load module after the PSP with its relocations applied.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dospc/cpu/cpu_state.hpp"
#include "dospc/dos/memory_blocks.hpp"
#include "dospc/dos/program_image.hpp"
#include "dospc/dos/psp.hpp"
#include "platform/dos/dos.hpp"

namespace dospc {

struct LoadRequest {
  std::string dosName;  // the program's full DOS name, as the environment ends with it
  std::vector<std::uint8_t> file;
  std::string tail;                    // the tail as the PSP holds it, without the CR
  std::vector<std::string> variables;  // "NAME=value"
  std::uint16_t parentPsp = 0;
};

struct LoadedProgram {
  std::uint16_t psp = 0;
  std::uint16_t environment = 0;
  Registers start;       // CS:IP, SS:SP, DS = ES = PSP
  bool tailCut = false;  // the tail was longer than a PSP holds
};

struct LoadFailure {
  dos::Error error = dos::Error::kOk;  // kOk: loaded
  std::string message;                 // one line, for the user
};

// The environment block: each variable and a NUL, a NUL, the word 1 and the
// program's name. Empty when it would exceed the 32 KB DOS allows.
std::vector<std::uint8_t> EnvironmentBlock(const std::vector<std::string>& variables,
                                           std::string_view programName);
// The variables of the environment block at segment (at most 32 KB read).
std::vector<std::string> EnvironmentVariables(const Memory& memory, std::uint16_t segment);

// Writes a PSP at segment: INT 20h at 0, the vectors 22h-24h as the table
// has them now, no open handles, the tail with its CR.
void BuildPsp(Memory& memory, std::uint16_t segment, std::uint16_t topSegment,
              std::uint16_t parentPsp, std::uint16_t environment, std::string_view tail);

LoadFailure LoadProgram(Memory& memory, MemoryBlocks& blocks, const LoadRequest& request,
                        LoadedProgram& loaded);

// Loads an overlay (EXEC function 3): the image at segment, an MZ module
// relocated by `relocation`, into memory the caller owns; it must end below
// endSegment.
LoadFailure LoadOverlay(Memory& memory, const std::vector<std::uint8_t>& file,
                        std::string_view dosName, std::uint16_t segment, std::uint16_t relocation,
                        std::uint16_t endSegment);

}  // namespace dospc
