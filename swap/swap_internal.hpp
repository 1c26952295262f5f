// The executor's steps, shared by its source files and its tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class XmsDriver;
struct Machine;
struct SwapExecutor;

// The program and tail a swapped run hands to DOS.
struct ChildCommand {
  std::string programPath;  // at most 63 characters
  std::string commandTail;  // at most 126 characters, without count and carriage return
};

inline constexpr std::size_t kMaxCommandLine = 255;
inline constexpr std::size_t kMaxSwapFileName = 79;
inline constexpr std::size_t kMaxBuiltText = 127;
inline constexpr std::size_t kMaxProgramPath = 63;
inline constexpr std::size_t kMaxCommandTail = 126;

// With the command processor: COMSPEC and "/C " + the line. Otherwise the line
// split at its first blank, the blank starting the tail.
ChildCommand BuildChildCommand(std::string_view commandLine, bool useCommandProcessor,
                               std::string_view comspec);

bool EmsPresent(const Machine& machine);
bool XmsHasRoom(Machine& machine, SwapExecutor& swap, std::uint32_t imageSize);
// Reserves a store for the heap's used part; false when none can be had.
bool PrepareSwapStore(Machine& machine, SwapExecutor& swap, std::string_view swapFileName);
bool CreateSwapFile(Machine& machine, SwapExecutor& swap, std::string_view name);
void DeleteSwapFile(Machine& machine, SwapExecutor& swap);
// One move of the image to (out) or from an XMS block, its length rounded up
// to whole words without touching memory past arenaSize.
bool MoveImageXms(XmsDriver& xms, std::uint16_t handle, std::uint8_t* bytes, std::uint32_t size,
                  std::size_t arenaSize, bool out);
// Copies the image to the store marked in use; false when it cannot.
bool SwapImageOut(Machine& machine, SwapExecutor& swap);
// Copies it back; ends the process with status 1 when it cannot.
void SwapImageIn(Machine& machine, SwapExecutor& swap);
// Copies the image out, runs the child and copies the image back. Returns the
// result word: 0, DOS's load error, or 1 when the image could not go out.
std::int16_t SwapAndExec(Machine& machine, SwapExecutor& swap, const ChildCommand& child);
