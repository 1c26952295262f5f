#include "platform/ascii.hpp"
#include "platform/host/cleanup.hpp"
#include "platform/machine/machine.hpp"
#include "swap/swap_executor.hpp"
#include "swap/swap_internal.hpp"

namespace {

constexpr std::uint32_t kEmsPageBytes = 16384;
constexpr std::uint32_t kKilobyte = 1024;
constexpr std::uint8_t kHiddenSystem = dos::attr::kHidden | dos::attr::kSystem;

std::uint32_t CeilDiv(std::uint32_t size, std::uint32_t unit) {
  return size / unit + (size % unit != 0 ? 1 : 0);
}

bool TryEms(Machine& machine, SwapExecutor& swap) {
  SwapState& state = swap.state;
  EmsManager& ems = machine.ems;
  std::uint16_t segment = 0;
  if (ems.pageFrame(segment) != 0) return false;
  std::uint32_t pages = CeilDiv(state.imageSize, kEmsPageBytes);
  std::uint16_t handle = 0;
  if (pages > 0xFFFF || ems.allocate(static_cast<std::uint16_t>(pages), handle) != 0) return false;
  state.pageFrameSegment = segment;
  state.memoryHandle = handle;
  state.storeInUse = SwapStore::kEms;
  return true;
}

bool TryXms(Machine& machine, SwapExecutor& swap) {
  SwapState& state = swap.state;
  std::uint32_t kb = CeilDiv(state.imageSize, kKilobyte);
  std::uint16_t handle = 0;
  if (kb > 0xFFFF || !machine.xms.allocate(static_cast<std::uint16_t>(kb), handle)) {
    return false;
  }
  state.memoryHandle = handle;
  state.storeInUse = SwapStore::kXms;
  return true;
}

bool TryDisk(Machine& machine, SwapExecutor& swap, std::string_view name) {
  if (name.empty()) return false;
  swap.state.swapFileName = std::string(name.substr(0, kMaxSwapFileName));
  std::uint8_t drive = machine.dos.currentDrive();
  if (name.size() >= 2 && name[1] == ':') {
    drive = static_cast<std::uint8_t>(UpperAscii(name[0]) - 'A');
  }
  std::int64_t room =
      swap.freeSpaceForTests ? swap.freeSpaceForTests(drive) : machine.dos.freeSpace(drive);
  // An invalid drive reports -1 and is refused here too.
  if (room <= static_cast<std::int64_t>(swap.state.imageSize)) return false;
  if (!CreateSwapFile(machine, swap, swap.state.swapFileName)) return false;
  swap.state.storeInUse = SwapStore::kDisk;
  return true;
}

}  // namespace

// The manager is there or not: the device-name and vector checks of a real
// machine have nothing to test here.
bool EmsPresent(const Machine& machine) {
  return machine.ems.present();
}

bool XmsHasRoom(Machine& machine, SwapExecutor& swap, std::uint32_t imageSize) {
  if (swap.policy.EmsBeforeXms || !swap.state.xmsDriver) return false;
  std::uint8_t error = 0;
  std::uint16_t largestKb = machine.xms.queryFree(error);
  return largestKb != 0 && largestKb >= CeilDiv(imageSize, kKilobyte);
}

bool PrepareSwapStore(Machine& machine, SwapExecutor& swap, std::string_view swapFileName) {
  if (swap.state.storeInUse != SwapStore::kNone) return false;
  std::size_t used = machine.heap.usedBytes();
  if (used == 0 || used > 0xFFFFFFFFu) return false;
  swap.state.imageSize = static_cast<std::uint32_t>(used);

  if (swap.policy.EmsAllowed && EmsPresent(machine) &&
      !XmsHasRoom(machine, swap, swap.state.imageSize) && TryEms(machine, swap)) {
    return true;
  }
  if (swap.policy.XmsAllowed && swap.state.xmsDriver && TryXms(machine, swap)) return true;
  return TryDisk(machine, swap, swapFileName);
}

bool CreateSwapFile(Machine& machine, SwapExecutor& swap, std::string_view name) {
  SwapState& state = swap.state;
  dos::Dos& dos = machine.dos;
  // A file left by an earlier run (read-only, hidden or system too) goes; one
  // that another shell holds (or may hold, where the file system keeps no
  // locks), a link or anything but a file of this user stays, and the run
  // goes unswapped.
  if (!dos::Ok(dos.clearLeftover(name))) return false;
  std::uint8_t attributes = swap.policy.HideSwapFile ? kHiddenSystem : 0;
  dos::Handle handle = -1;
  // The handle is for reading and writing and is not inherited by children,
  // what reopening with deny-all sharing and no inheritance gives under DOS.
  // No ending signal comes between the file's making and its registration.
  cleanup::EndingSignalsHeld held;
  if (!dos::Ok(dos.create(name, attributes, handle))) return false;
  state.swapFileHandle = handle;
  // The full name: a child may change the current directory before the file
  // is deleted.
  state.swapFilePath = dos.fullPath(name);
  if (std::optional<std::string> host = dos.hostPath(state.swapFilePath)) {
    state.cleanupSlot = cleanup::AddFile(*host);
  }
  return true;
}

void DeleteSwapFile(Machine& machine, SwapExecutor& swap) {
  SwapState& state = swap.state;
  // Each step is tried whatever the one before did: as much of the file goes
  // as can, and a leftover is replaced by the next run.
  // The file goes while this shell still holds it, so the name cannot have
  // passed to another shell; without the handle, only a file of this
  // shell's that no other shell holds goes.
  if (state.swapFileHandle >= 0) {
    dos::BestEffort(machine.dos.closeAndErase(state.swapFileHandle, state.swapFilePath));
  } else {
    dos::BestEffort(machine.dos.clearLeftover(state.swapFilePath));
  }
  state.swapFileHandle = -1;
  if (state.cleanupSlot >= 0) cleanup::RemoveFile(state.cleanupSlot);
  state.cleanupSlot = -1;
}

void ReleaseSwapStore(Machine& machine, SwapExecutor& swap) {
  SwapState& state = swap.state;
  switch (state.storeInUse) {
    case SwapStore::kEms:
      machine.ems.release(state.memoryHandle);
      state.storeInUse = SwapStore::kNone;
      break;
    case SwapStore::kXms:
      // A block the driver will not free stays marked, and later runs find
      // no store.
      if (machine.xms.release(state.memoryHandle)) state.storeInUse = SwapStore::kNone;
      break;
    case SwapStore::kDisk:
      DeleteSwapFile(machine, swap);
      state.storeInUse = SwapStore::kNone;
      break;
    case SwapStore::kNone:
      break;
  }
}

void XmsDetect(Machine& machine, SwapExecutor& swap) {
  swap.state.xmsDriver = machine.xms.present();
}

void InitSwapExecutor(Machine& machine, SwapExecutor& swap) {
  swap.state.storeInUse = SwapStore::kNone;
  swap.state.imageSize = 0;
  std::function<void()> previous = std::move(swap.exitHandler.run);
  swap.exitHandler.run = [&machine, &swap, previous = std::move(previous)] {
    ReleaseSwapStore(machine, swap);
    if (previous) previous();
  };
}
