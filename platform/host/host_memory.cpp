#include "platform/host/host_memory.hpp"

#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace host_memory {

void* MapPages(std::size_t bytes) {
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

void UnmapPages(void* pages, std::size_t bytes) {
  munmap(pages, bytes);
}

void DiscardPages(void* pages, std::size_t bytes) {
  madvise(pages, bytes, MADV_DONTNEED);
}

void PopulateForWriting(void* bytes, std::size_t size) {
#ifdef MADV_POPULATE_WRITE
  // madvise wants a page-aligned start; the pages around the range belong to
  // the same mapping.
  auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  auto start = reinterpret_cast<std::uintptr_t>(bytes);
  std::uintptr_t aligned = start & ~(page - 1);
  madvise(reinterpret_cast<void*>(aligned), size + (start - aligned), MADV_POPULATE_WRITE);
#else
  (void)bytes;
  (void)size;
#endif
}

void UseSmallPages() {
#ifdef PR_SET_THP_DISABLE
  prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
#endif
}

int CreateMemoryFile(std::size_t bytes) {
  int file = memfd_create("zelm-driver-memory", MFD_CLOEXEC);
  if (file < 0) return -1;
  if (ftruncate(file, static_cast<off_t>(bytes)) != 0) {
    close(file);
    return -1;
  }
  return file;
}

void CloseMemoryFile(int file) {
  close(file);
}

bool WriteMemoryFile(int file, std::size_t offset, const void* source, std::size_t count) {
  const auto* from = static_cast<const std::uint8_t*>(source);
  while (count > 0) {
    ssize_t done = pwrite(file, from, count, static_cast<off_t>(offset));
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    from += done;
    offset += static_cast<std::size_t>(done);
    count -= static_cast<std::size_t>(done);
  }
  return true;
}

bool ReadMemoryFile(int file, std::size_t offset, void* destination, std::size_t count) {
  auto* to = static_cast<std::uint8_t*>(destination);
  while (count > 0) {
    ssize_t done = pread(file, to, count, static_cast<off_t>(offset));
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    to += done;
    offset += static_cast<std::size_t>(done);
    count -= static_cast<std::size_t>(done);
  }
  return true;
}

}  // namespace host_memory
