// Runs one child with the shell's heap image moved out to EMS, XMS or a
// hidden swap file, and brings the image back afterwards.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "swap/swap_cipher.hpp"

struct Machine;

struct SwapPolicy {
  bool EmsAllowed = true;
  bool XmsAllowed = true;
  bool EmsBeforeXms = false;
  bool HideSwapFile = true;
};

enum class SwapStore : std::uint8_t { kNone, kEms, kXms, kDisk };

struct SwapState {
  std::uint32_t imageSize = 0;
  SwapStore storeInUse = SwapStore::kNone;
  std::uint16_t memoryHandle = 0;  // EMS or XMS handle
  std::uint16_t pageFrameSegment = 0;
  int swapFileHandle = -1;
  std::string swapFileName;  // at most 79 characters
  bool xmsDriver = false;    // an XMS driver's entry point was recorded
  std::string swapFilePath;  // full DOS name of the swap file in use
  int cleanupSlot = -1;      // its registration for removal on a fatal signal
  SwapCipherKey diskKey{};   // enciphers the swap file's image; drawn for each run
};

// Runs once when the executor goes away with the shell: frees a store that is
// still held, after the handler that was installed before it.
struct SwapExitHandler {
  SwapExitHandler() = default;
  ~SwapExitHandler() {
    if (run) run();
  }
  SwapExitHandler(const SwapExitHandler&) = delete;
  SwapExitHandler& operator=(const SwapExitHandler&) = delete;
  std::function<void()> run;
};

struct SwapExecutor {
  SwapPolicy policy;
  SwapState state;
  // Tests: when set, replaces the free space that DOS reports for a drive (0 = A).
  std::function<std::int64_t(std::uint8_t drive)> freeSpaceForTests;
  SwapExitHandler exitHandler;  // last: it runs while the members above still exist
};

// Sets the policy switches from the swap mode text.
void SetSwapPolicy(SwapExecutor& executor, std::string_view swapMode);
void XmsDetect(Machine& machine, SwapExecutor& swap);
void InitSwapExecutor(Machine& machine, SwapExecutor& swap);
// 0: the child ran; -5: no store; 1: the image could not go out; else DOS's error.
std::int16_t RunSwapped(Machine& machine, SwapExecutor& swap, std::string_view command,
                        bool useCommandProcessor, std::string_view swapFileName);
void ReleaseSwapStore(Machine& machine, SwapExecutor& swap);
