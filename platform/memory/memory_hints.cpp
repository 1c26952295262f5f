#include "platform/memory/memory_hints.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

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
