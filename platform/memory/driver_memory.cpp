#include "platform/memory/driver_memory.hpp"

#include <utility>

#include "platform/host/host_memory.hpp"

DriverMemory::~DriverMemory() {
  free();
}

DriverMemory::DriverMemory(DriverMemory&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(std::exchange(other.size_, 0)) {}

DriverMemory& DriverMemory::operator=(DriverMemory&& other) noexcept {
  if (this != &other) {
    free();
    fd_ = std::exchange(other.fd_, -1);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

void DriverMemory::free() {
  if (fd_ >= 0) host_memory::CloseMemoryFile(fd_);
  fd_ = -1;
  size_ = 0;
}

bool DriverMemory::reserve(std::size_t bytes) {
  free();
  // Not inherited by children: the memory belongs to this process only.
  int fd = host_memory::CreateMemoryFile(bytes);
  if (fd < 0) return false;
  fd_ = fd;
  size_ = bytes;
  return true;
}

bool DriverMemory::write(std::size_t offset, const void* source, std::size_t count) {
  if (fd_ < 0 || offset > size_ || count > size_ - offset) return false;
  return host_memory::WriteMemoryFile(fd_, offset, source, count);
}

bool DriverMemory::read(std::size_t offset, void* destination, std::size_t count) const {
  if (fd_ < 0 || offset > size_ || count > size_ - offset) return false;
  return host_memory::ReadMemoryFile(fd_, offset, destination, count);
}
