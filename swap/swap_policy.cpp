#include "swap/swap_executor.hpp"

void SetSwapPolicy(SwapExecutor& executor, std::string_view swapMode) {
  SwapPolicy& p = executor.policy;
  // Empty and "NOSWAP" keep the defaults; "NOSWAP" never reaches the executor.
  p.EmsAllowed = true;
  p.XmsAllowed = true;
  p.EmsBeforeXms = false;
  if (swapMode == "EMS") {
    p.EmsBeforeXms = true;
  } else if (swapMode == "XMS") {
    p.EmsAllowed = false;
  } else if (swapMode == "DISK") {
    p.EmsAllowed = false;
    p.XmsAllowed = false;
  }
  p.HideSwapFile = true;
}
