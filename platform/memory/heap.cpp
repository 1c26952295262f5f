/*
 * Hands out memory from one block of mapped host pages by moving top_ upward. When mapping fails,
 * base_ stays null and size_ becomes 0, so allocations return nullptr.
 */
#include "platform/memory/heap.hpp"

#include "platform/host/host_memory.hpp"

Arena::Arena(std::size_t sizeBytes) : size_(sizeBytes) {
  if (size_ == 0) return;
  void* p = host_memory::MapPages(size_);
  if (p == nullptr) {
    size_ = 0;
    return;
  }
  base_ = static_cast<std::uint8_t*>(p);
}

Arena::~Arena() {
  if (base_ != nullptr) host_memory::UnmapPages(base_, size_);
}

void* Arena::allocate(std::size_t bytes) {
  // Rounds up to a multiple of 8: 13 bytes take 16, which keeps top_ aligned.
  std::size_t aligned = (bytes + 7) & ~std::size_t{7};
  if (base_ == nullptr || aligned > size_ - top_) return nullptr;
  void* p = base_ + top_;
  top_ += aligned;
  return p;
}

void Arena::discardUsedPages() {
  if (base_ == nullptr || top_ == 0) return;
  // The arena is page aligned; round the used part up to whole pages.
  std::size_t page = 4096;
  std::size_t length = (top_ + page - 1) / page * page;
  if (length > size_) length = size_;
  host_memory::DiscardPages(base_, length);
}
