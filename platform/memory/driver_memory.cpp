#include "platform/memory/driver_memory.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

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
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  size_ = 0;
}

bool DriverMemory::reserve(std::size_t bytes) {
  free();
  // Not inherited by children: the memory belongs to this process only.
  int fd = memfd_create("zelm-driver-memory", MFD_CLOEXEC);
  if (fd < 0) return false;
  if (ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
    close(fd);
    return false;
  }
  fd_ = fd;
  size_ = bytes;
  return true;
}

bool DriverMemory::write(std::size_t offset, const void* source, std::size_t count) {
  if (fd_ < 0 || offset > size_ || count > size_ - offset) return false;
  const auto* from = static_cast<const std::uint8_t*>(source);
  while (count > 0) {
    ssize_t done = pwrite(fd_, from, count, static_cast<off_t>(offset));
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    from += done;
    offset += static_cast<std::size_t>(done);
    count -= static_cast<std::size_t>(done);
  }
  return true;
}

bool DriverMemory::read(std::size_t offset, void* destination, std::size_t count) const {
  if (fd_ < 0 || offset > size_ || count > size_ - offset) return false;
  auto* to = static_cast<std::uint8_t*>(destination);
  while (count > 0) {
    ssize_t done = pread(fd_, to, count, static_cast<off_t>(offset));
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    to += done;
    offset += static_cast<std::size_t>(done);
    count -= static_cast<std::size_t>(done);
  }
  return true;
}
