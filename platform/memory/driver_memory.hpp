// Memory held by the emulated EMS and XMS drivers. It lives in an anonymous
// host memory file that the shell never maps, so bytes moved there leave the
// shell's resident memory, as extended memory lies outside conventional memory.
// Nothing is committed until it is written.
#pragma once

#include <cstddef>

class DriverMemory {
 public:
  DriverMemory() = default;
  ~DriverMemory();
  DriverMemory(DriverMemory&& other) noexcept;
  DriverMemory& operator=(DriverMemory&& other) noexcept;
  DriverMemory(const DriverMemory&) = delete;
  DriverMemory& operator=(const DriverMemory&) = delete;

  // Reserves `bytes`; false when the host refuses.
  bool reserve(std::size_t bytes);
  std::size_t size() const { return size_; }
  // Both fail for a range outside the reserved size.
  bool write(std::size_t offset, const void* source, std::size_t count);
  bool read(std::size_t offset, void* destination, std::size_t count) const;

 private:
  void free();
  int fd_ = -1;
  std::size_t size_ = 0;
};
