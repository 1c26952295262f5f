// The shell's heap: one arena of fixed size with a mark that can be noted and
// released. Its used part is what a swapped run moves out of memory.
#pragma once

#include <cstddef>
#include <cstdint>

class Arena {
 public:
  explicit Arena(std::size_t sizeBytes);
  ~Arena();
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  // Returns nullptr when the arena cannot hold `bytes` more (8-byte aligned).
  void* allocate(std::size_t bytes);
  template <typename T>
  T* allocateArray(std::size_t count) {
    return static_cast<T*>(allocate(count * sizeof(T)));
  }

  using Mark = std::size_t;
  Mark noteMark() const { return top_; }
  // Gives back everything allocated above the mark in one step.
  void releaseMark(Mark mark) {
    if (mark < top_) top_ = mark;
  }

  std::size_t size() const { return size_; }
  std::size_t freeBytes() const { return size_ - top_; }
  std::size_t usedBytes() const { return top_; }
  std::uint8_t* base() { return base_; }

  // Gives the pages of the used part back to the host while it is swapped out;
  // they read as zero afterwards until written again.
  void discardUsedPages();
  bool valid() const { return base_ != nullptr; }

 private:
  std::uint8_t* base_ = nullptr;
  std::size_t size_ = 0;
  std::size_t top_ = 0;
};

// Notes the mark on construction and releases it at scope end.
class HeapMarkScope {
 public:
  explicit HeapMarkScope(Arena& arena) : arena_(arena), mark_(arena.noteMark()) {}
  ~HeapMarkScope() { arena_.releaseMark(mark_); }
  HeapMarkScope(const HeapMarkScope&) = delete;
  HeapMarkScope& operator=(const HeapMarkScope&) = delete;
  Arena::Mark mark() const { return mark_; }

 private:
  Arena& arena_;
  Arena::Mark mark_;
};
