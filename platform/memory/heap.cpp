#include "platform/memory/heap.hpp"

#include <sys/mman.h>

Arena::Arena(std::size_t sizeBytes) : size_(sizeBytes) {
  if (size_ == 0) return;
  void* p = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) {
    size_ = 0;
    return;
  }
  base_ = static_cast<std::uint8_t*>(p);
}

Arena::~Arena() {
  if (base_ != nullptr) munmap(base_, size_);
}

void* Arena::allocate(std::size_t bytes) {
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
  madvise(base_, length, MADV_DONTNEED);
}
