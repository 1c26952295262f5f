// DOS's memory control blocks: the chain of arenas that the allocation
// functions (INT 21h 48h, 49h, 4Ah, 58h), the loader and EXEC share. Every
// block is one paragraph of header ('M', or 'Z' for the last) and its size in
// paragraphs after it, as DOS 5 keeps them in memory where programs walk them.
#pragma once

#include <bit>
#include <cstdint>
#include <string_view>

#include "dospc/cpu/cpu_state.hpp"
#include "platform/dos/dos.hpp"

namespace dospc {

// The header as it lies in memory (the PC is little-endian, as the host must be).
static_assert(std::endian::native == std::endian::little);
struct MemoryControlBlock {
  std::uint8_t kind;    // 'M', or 'Z' for the last block
  std::uint16_t owner;  // the PSP that owns it; 0 = free, 8 = DOS
  std::uint16_t size;   // paragraphs after the header
  std::uint8_t reserved[3];
  char name[8];  // the owner's program name, blank-padded to none
} __attribute__((packed));
static_assert(sizeof(MemoryControlBlock) == 16);

class MemoryBlocks {
 public:
  static constexpr std::uint16_t kOwnerFree = 0;
  static constexpr std::uint16_t kOwnerDos = 8;
  static constexpr std::uint8_t kFirstFit = 0, kBestFit = 1, kLastFit = 2;

  explicit MemoryBlocks(Memory& memory) : memory_(memory) {}

  // One free block from first (its header) up to end (exclusive).
  void reset(std::uint16_t first, std::uint16_t end);
  std::uint16_t first() const { return first_; }
  std::uint16_t end() const { return end_; }

  // `segment` is the block's memory (the paragraph after its header);
  // `largest` is set when memory is short.
  dos::Error allocate(std::uint16_t paragraphs, std::uint16_t owner, std::uint16_t& segment,
                      std::uint16_t& largest);
  dos::Error release(std::uint16_t segment);
  dos::Error resize(std::uint16_t segment, std::uint16_t paragraphs, std::uint16_t& largest);
  // The largest block free now, after joining neighbours.
  std::uint16_t largestFree();
  // Frees every block that owner holds (a process that ends).
  void releaseOwnedBy(std::uint16_t owner);
  void setOwner(std::uint16_t segment, std::uint16_t owner);
  void setName(std::uint16_t segment, std::string_view name);
  // Paragraphs of the block at segment; 0 when it is none.
  std::uint16_t sizeOf(std::uint16_t segment) const;

  std::uint8_t strategy() const { return strategy_; }
  // DOS takes the fit in the low bits; the high-memory bits have no blocks here.
  bool setStrategy(std::uint16_t strategy);

  MemoryControlBlock at(std::uint16_t header) const;
  void put(std::uint16_t header, const MemoryControlBlock& block);

 private:
  // Walks the chain; false when it is damaged (a kind other than 'M'/'Z', or
  // a block that runs past the end).
  bool valid() const;
  bool isBlock(std::uint16_t segment) const;
  void joinFree();
  // Cuts the block at header to paragraphs, the rest becoming a free block.
  void split(std::uint16_t header, std::uint16_t paragraphs);

  Memory& memory_;
  std::uint16_t first_ = 0;
  std::uint16_t end_ = 0;
  std::uint8_t strategy_ = kFirstFit;
};

}  // namespace dospc
