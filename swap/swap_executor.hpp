// Runs one child with the shell's heap image moved out to EMS, XMS or a
// hidden swap file, and brings the image back afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct Shell;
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
};

struct SwapExecutor {
  SwapPolicy policy;
  SwapState state;
};

// Sets the policy switches from the swap mode text.
void SetSwapPolicy(SwapExecutor& executor, std::string_view swapMode);
void XmsDetect(Shell& shell);
void InitSwapExecutor(Shell& shell);
// 0: the child ran; -5: no store; 1: the image could not go out; else DOS's error.
std::int16_t RunSwapped(Shell& shell, std::string_view command, bool useCommandProcessor,
                        std::string_view swapFileName);
void ReleaseSwapStore(Shell& shell);
