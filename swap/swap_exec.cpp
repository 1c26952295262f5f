#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/dos/file_commit.hpp"
#include "platform/host/cleanup.hpp"
#include "platform/host/host_memory.hpp"
#include "platform/machine/machine.hpp"
#include "swap/swap_executor.hpp"
#include "swap/swap_internal.hpp"

namespace {

constexpr std::uint32_t kEmsPageBytes = 16384;
constexpr std::uint32_t kDiskBlockBytes = 32768;

// The used part of the heap, and how far the arena reaches past it.
struct Image {
  std::uint8_t* bytes = nullptr;
  std::uint32_t size = 0;
  std::size_t arenaSize = 0;
};

// Image bytes cannot be brought back: the shell's memory is lost.
[[noreturn]] void CannotRestore() {
  cleanup::FatalExit(1);
}

// One 16 KB logical page at a time through physical page 0, inside a saved
// page map.
bool SwapOutEms(EmsManager& ems, std::uint16_t handle, const Image& image) {
  std::uint8_t* frame = ems.frame();
  if (frame == nullptr || ems.savePageMap(handle) != 0) return false;
  std::uint16_t page = 0;
  for (std::uint32_t done = 0; done < image.size; ++page) {
    std::uint32_t count = std::min(kEmsPageBytes, image.size - done);
    if (ems.mapPage(handle, page, 0) != 0) {
      ems.restorePageMap(handle);
      return false;
    }
    std::memcpy(frame, image.bytes + done, count);
    done += count;
  }
  return ems.restorePageMap(handle) == 0;
}

void SwapInEms(EmsManager& ems, std::uint16_t handle, const Image& image) {
  // Without a saved map the pages can still be read; the map is then left as
  // the copy leaves it.
  bool saved = ems.savePageMap(handle) == 0;
  const std::uint8_t* frame = ems.frame();
  if (frame == nullptr) CannotRestore();
  std::uint16_t page = 0;
  for (std::uint32_t done = 0; done < image.size; ++page) {
    std::uint32_t count = std::min(kEmsPageBytes, image.size - done);
    if (ems.mapPage(handle, page, 0) != 0) CannotRestore();
    std::memcpy(image.bytes + done, frame, count);
    done += count;
  }
  if (saved) ems.restorePageMap(handle);
}

// The block counter of the cipher at a byte offset of the image; the disk
// blocks are whole cipher blocks.
static_assert(kDiskBlockBytes % kSwapCipherBlockBytes == 0);
std::uint32_t CipherBlockAt(std::uint32_t offset) {
  return offset / static_cast<std::uint32_t>(kSwapCipherBlockBytes);
}
constexpr std::array<std::uint32_t, 3> kDiskNonce{};  // the key is new for every run

bool SwapOutDisk(dos::Dos& dos, dos::Handle file, const Image& image, const SwapCipherKey& key) {
  if (!dos::Ok(dos.seek(file, 0))) return false;
  std::vector<std::uint8_t> block(std::min(kDiskBlockBytes, image.size));
  for (std::uint32_t done = 0; done < image.size;) {
    std::uint32_t count = std::min(kDiskBlockBytes, image.size - done);
    ChaCha20Xor(key, kDiskNonce, CipherBlockAt(done), image.bytes + done, block.data(), count);
    std::uint32_t written = 0;
    if (!dos::Ok(dos.write(file, block.data(), count, written)) || written != count) {
      return false;
    }
    done += count;
  }
  // Not being able to commit does not stop the run: the data is written.
  dos::BestEffort(dos::CommitByDuplicate(file));
  return true;
}

void SwapInDisk(dos::Dos& dos, dos::Handle file, const Image& image, const SwapCipherKey& key) {
  if (!dos::Ok(dos.seek(file, 0))) CannotRestore();
  for (std::uint32_t done = 0; done < image.size;) {
    std::uint32_t count = std::min(kDiskBlockBytes, image.size - done);
    std::uint32_t got = 0;
    if (!dos::Ok(dos.read(file, image.bytes + done, count, got)) || got != count) {
      CannotRestore();
    }
    ChaCha20Xor(key, kDiskNonce, CipherBlockAt(done), image.bytes + done, image.bytes + done,
                count);
    done += count;
  }
}

Image ImageOf(Machine& machine, SwapExecutor& swap) {
  return Image{machine.heap.base(), swap.state.imageSize, machine.heap.size()};
}

bool SwapOut(Machine& machine, SwapExecutor& swap, const Image& image) {
  SwapState& state = swap.state;
  switch (state.storeInUse) {
    case SwapStore::kEms:
      return SwapOutEms(machine.ems, state.memoryHandle, image);
    case SwapStore::kXms:
      return MoveImageXms(machine.xms, state.memoryHandle, image.bytes, image.size, image.arenaSize,
                          true);
    case SwapStore::kDisk:
      state.diskKey = NewSwapCipherKey();
      return SwapOutDisk(machine.dos, state.swapFileHandle, image, state.diskKey);
    case SwapStore::kNone:
      break;
  }
  return false;
}

// Every failure here is final: the image is nowhere else.
void SwapIn(Machine& machine, SwapExecutor& swap, const Image& image) {
  const SwapState& state = swap.state;
  switch (state.storeInUse) {
    case SwapStore::kEms:
      SwapInEms(machine.ems, state.memoryHandle, image);
      break;
    case SwapStore::kXms:
      if (!MoveImageXms(machine.xms, state.memoryHandle, image.bytes, image.size, image.arenaSize,
                        false)) {
        CannotRestore();
      }
      break;
    case SwapStore::kDisk:
      SwapInDisk(machine.dos, state.swapFileHandle, image, state.diskKey);
      break;
    case SwapStore::kNone:
      CannotRestore();
  }
}

}  // namespace

// The driver moves whole words, so an odd image travels with the byte after
// it, which is free heap. Should the arena end right after the image, the
// last byte goes separately through a word of the executor's own.
bool MoveImageXms(XmsDriver& xms, std::uint16_t handle, std::uint8_t* bytes, std::uint32_t size,
                  std::size_t arenaSize, bool out) {
  std::uint32_t length = size;
  bool lastByteApart = false;
  if (length % 2 != 0) {
    if (size + std::size_t{1} <= arenaSize) {
      ++length;
    } else {
      --length;
      lastByteApart = true;
    }
  }
  auto address = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p); };
  XmsMove move;
  move.length = length;
  if (out) {
    move.sourceOffset = address(bytes);
    move.destHandle = handle;
  } else {
    move.sourceHandle = handle;
    move.destOffset = address(bytes);
  }
  if (length != 0 && !xms.move(move)) return false;
  if (!lastByteApart) return true;

  std::uint8_t word[2] = {bytes[size - 1], 0};
  move.length = 2;
  if (out) {
    move.sourceOffset = address(word);
    move.destOffset = size - 1;
  } else {
    move.sourceOffset = size - 1;
    move.destOffset = address(word);
  }
  if (!xms.move(move)) return false;
  if (!out) bytes[size - 1] = word[0];
  return true;
}

bool SwapImageOut(Machine& machine, SwapExecutor& swap) {
  return SwapOut(machine, swap, ImageOf(machine, swap));
}

void SwapImageIn(Machine& machine, SwapExecutor& swap) {
  Image image = ImageOf(machine, swap);
  // The pages given back while the child ran are asked for again in one go.
  host_memory::PopulateForWriting(image.bytes, image.size);
  SwapIn(machine, swap, image);
}

std::int16_t SwapAndExec(Machine& machine, SwapExecutor& swap, const ChildCommand& child) {
  if (!SwapImageOut(machine, swap)) return 1;

  // The used heap pages go back to the host, which hands out fresh zero pages
  // when they are written again; a grow-back refusal has no counterpart.
  machine.heap.discardUsedPages();

  // Ctrl+Break and Ctrl+C: the program runner has the shell ignore SIGINT and
  // SIGQUIT until the child ends, while the child gets them as usual. An
  // empty path (COMSPEC not set) fails to load like any missing program.
  dos::ExecResult ran = machine.runner.execute(child.programPath, child.commandTail);
  std::int16_t result = static_cast<std::int16_t>(ran.error);

  SwapImageIn(machine, swap);
  return result;
}

std::int16_t RunSwapped(Machine& machine, SwapExecutor& swap, std::string_view command,
                        bool useCommandProcessor, std::string_view swapFileName) {
  std::string commandLine(command.substr(0, kMaxCommandLine));
  std::string fileName(swapFileName.substr(0, kMaxSwapFileName));
  if (!PrepareSwapStore(machine, swap, fileName)) return -5;

  std::string comspec = useCommandProcessor ? machine.dos.getEnv("COMSPEC") : std::string();
  ChildCommand child = BuildChildCommand(commandLine, useCommandProcessor, comspec);
  // A child starts with the default signal dispositions that exec gives it,
  // so nothing stands for giving back the run-time's interrupt vectors.
  std::int16_t result = SwapAndExec(machine, swap, child);
  ReleaseSwapStore(machine, swap);
  return result;
}
