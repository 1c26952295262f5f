#include "dospc/dos/memory_blocks.hpp"

#include <algorithm>
#include <cstring>

namespace dospc {

namespace {
constexpr std::uint8_t kMiddle = 'M';
constexpr std::uint8_t kLast = 'Z';
}  // namespace

MemoryControlBlock MemoryBlocks::at(std::uint16_t header) const {
  MemoryControlBlock block;
  memory_.readBlock(Memory::linear(header, 0), &block, sizeof block);
  return block;
}

void MemoryBlocks::put(std::uint16_t header, const MemoryControlBlock& block) {
  memory_.writeBlock(Memory::linear(header, 0), &block, sizeof block);
}

void MemoryBlocks::reset(std::uint16_t first, std::uint16_t end) {
  first_ = first;
  end_ = end;
  strategy_ = kFirstFit;
  MemoryControlBlock block{};
  block.kind = kLast;
  block.owner = kOwnerFree;
  block.size = static_cast<std::uint16_t>(end - first - 1);
  put(first, block);
}

bool MemoryBlocks::valid() const {
  std::uint32_t header = first_;
  for (;;) {
    MemoryControlBlock block = at(static_cast<std::uint16_t>(header));
    if (block.kind != kMiddle && block.kind != kLast) return false;
    std::uint32_t next = header + 1 + block.size;
    if (next > end_) return false;
    if (block.kind == kLast) return next == end_;
    header = next;
  }
}

bool MemoryBlocks::isBlock(std::uint16_t segment) const {
  if (!valid()) return false;
  std::uint32_t header = first_;
  for (;;) {
    MemoryControlBlock block = at(static_cast<std::uint16_t>(header));
    if (header + 1 == segment) return true;
    if (block.kind == kLast) return false;
    header += 1 + block.size;
  }
}

void MemoryBlocks::joinFree() {
  std::uint16_t header = first_;
  for (;;) {
    MemoryControlBlock block = at(header);
    if (block.kind == kLast) return;
    auto next = static_cast<std::uint16_t>(header + 1 + block.size);
    MemoryControlBlock following = at(next);
    if (block.owner == kOwnerFree && following.owner == kOwnerFree) {
      block.size = static_cast<std::uint16_t>(block.size + 1 + following.size);
      block.kind = following.kind;
      put(header, block);
      continue;
    }
    header = next;
  }
}

void MemoryBlocks::split(std::uint16_t header, std::uint16_t paragraphs) {
  MemoryControlBlock block = at(header);
  if (block.size <= paragraphs) return;
  MemoryControlBlock rest{};
  rest.kind = block.kind;
  rest.owner = kOwnerFree;
  rest.size = static_cast<std::uint16_t>(block.size - paragraphs - 1);
  put(static_cast<std::uint16_t>(header + 1 + paragraphs), rest);
  block.kind = kMiddle;
  block.size = paragraphs;
  put(header, block);
}

std::uint16_t MemoryBlocks::largestFree() {
  if (!valid()) return 0;
  joinFree();
  std::uint16_t largest = 0;
  std::uint16_t header = first_;
  for (;;) {
    MemoryControlBlock block = at(header);
    if (block.owner == kOwnerFree)
      largest = std::max<std::uint16_t>(largest, std::uint16_t{block.size});
    if (block.kind == kLast) return largest;
    header = static_cast<std::uint16_t>(header + 1 + block.size);
  }
}

dos::Error MemoryBlocks::allocate(std::uint16_t paragraphs, std::uint16_t owner,
                                  std::uint16_t& segment, std::uint16_t& largest) {
  if (!valid()) return dos::Error::kArenaTrashed;
  joinFree();
  std::uint16_t chosen = 0;
  std::uint16_t chosenSize = 0;
  bool found = false;
  largest = 0;
  std::uint16_t header = first_;
  for (;;) {
    MemoryControlBlock block = at(header);
    if (block.owner == kOwnerFree) {
      largest = std::max<std::uint16_t>(largest, std::uint16_t{block.size});
      bool fits = block.size >= paragraphs;
      bool better =
          !found || (strategy_ == kBestFit && block.size < chosenSize) || strategy_ == kLastFit;
      if (fits && better) {
        chosen = header;
        chosenSize = block.size;
        found = true;
      }
    }
    if (block.kind == kLast) break;
    header = static_cast<std::uint16_t>(header + 1 + block.size);
  }
  if (!found) return dos::Error::kNotEnoughMemory;
  if (strategy_ == kLastFit && chosenSize > paragraphs) {
    // The top of the block: the free part stays below it.
    split(chosen, static_cast<std::uint16_t>(chosenSize - paragraphs - 1));
    chosen = static_cast<std::uint16_t>(chosen + 1 + at(chosen).size);
  } else {
    split(chosen, paragraphs);
  }
  MemoryControlBlock block = at(chosen);
  block.owner = owner;
  std::memset(block.name, 0, sizeof block.name);
  put(chosen, block);
  segment = static_cast<std::uint16_t>(chosen + 1);
  return dos::Error::kOk;
}

dos::Error MemoryBlocks::release(std::uint16_t segment) {
  if (!valid()) return dos::Error::kArenaTrashed;
  if (!isBlock(segment)) return dos::Error::kInvalidBlock;
  auto header = static_cast<std::uint16_t>(segment - 1);
  MemoryControlBlock block = at(header);
  block.owner = kOwnerFree;
  put(header, block);
  return dos::Error::kOk;
}

dos::Error MemoryBlocks::resize(std::uint16_t segment, std::uint16_t paragraphs,
                                std::uint16_t& largest) {
  if (!valid()) return dos::Error::kArenaTrashed;
  if (!isBlock(segment)) return dos::Error::kInvalidBlock;
  joinFree();
  auto header = static_cast<std::uint16_t>(segment - 1);
  MemoryControlBlock block = at(header);
  std::uint32_t room = block.size;
  if (block.kind == kMiddle) {
    MemoryControlBlock next = at(static_cast<std::uint16_t>(header + 1 + block.size));
    if (next.owner == kOwnerFree) room += 1 + next.size;
  }
  if (paragraphs > room) {
    largest = static_cast<std::uint16_t>(room);
    return dos::Error::kNotEnoughMemory;
  }
  if (paragraphs > block.size) {
    // Take the free block above whole, then give back what is not needed.
    MemoryControlBlock next = at(static_cast<std::uint16_t>(header + 1 + block.size));
    block.size = static_cast<std::uint16_t>(room);
    block.kind = next.kind;
    put(header, block);
  }
  split(header, paragraphs);
  joinFree();
  return dos::Error::kOk;
}

void MemoryBlocks::releaseOwnedBy(std::uint16_t owner) {
  if (!valid() || owner == kOwnerFree) return;
  std::uint16_t header = first_;
  for (;;) {
    MemoryControlBlock block = at(header);
    if (block.owner == owner) {
      block.owner = kOwnerFree;
      put(header, block);
    }
    if (block.kind == kLast) break;
    header = static_cast<std::uint16_t>(header + 1 + block.size);
  }
  joinFree();
}

void MemoryBlocks::setOwner(std::uint16_t segment, std::uint16_t owner) {
  if (!isBlock(segment)) return;
  MemoryControlBlock block = at(static_cast<std::uint16_t>(segment - 1));
  block.owner = owner;
  put(static_cast<std::uint16_t>(segment - 1), block);
}

void MemoryBlocks::setName(std::uint16_t segment, std::string_view name) {
  if (!isBlock(segment)) return;
  MemoryControlBlock block = at(static_cast<std::uint16_t>(segment - 1));
  std::memset(block.name, 0, sizeof block.name);
  std::memcpy(block.name, name.data(), std::min(name.size(), sizeof block.name));
  put(static_cast<std::uint16_t>(segment - 1), block);
}

std::uint16_t MemoryBlocks::sizeOf(std::uint16_t segment) const {
  if (!isBlock(segment)) return 0;
  return at(static_cast<std::uint16_t>(segment - 1)).size;
}

bool MemoryBlocks::setStrategy(std::uint16_t strategy) {
  std::uint8_t fit = strategy & 0x3F;
  if (fit > kLastFit || (strategy & 0xFF00) != 0) return false;
  strategy_ = fit;
  return true;
}

}  // namespace dospc
