// Memory from the host: anonymous page mappings and anonymous memory files.
// The memory managers (heap, EMS, XMS) are built on these and never call the
// host themselves.
#pragma once

#include <cstddef>

namespace host_memory {

// Zero-filled read-write pages of the shell's own; nullptr when the host
// refuses.
void* MapPages(std::size_t bytes);
void UnmapPages(void* pages, std::size_t bytes);
// Gives [pages, pages + bytes) back to the host; it reads as zero until written
// again. `pages` is page aligned.
void DiscardPages(void* pages, std::size_t bytes);

// Has the host supply the pages of [bytes, bytes + size) in one step before
// they are written whole, which costs far less than a fault for each page.
// Does nothing where the host cannot.
void PopulateForWriting(void* bytes, std::size_t size);

// Anonymous memory of this process in small pages from now on, even where a
// buffer asks the host for huge ones: such a buffer then costs the pages it
// uses, not 2 MB at its first write. Does nothing where the host cannot.
void UseSmallPages();

// An anonymous memory file of `bytes`, never mapped and not inherited by
// children; -1 when the host refuses. Nothing is committed until written.
int CreateMemoryFile(std::size_t bytes);
void CloseMemoryFile(int file);
// Moves all `count` bytes or fails.
bool WriteMemoryFile(int file, std::size_t offset, const void* source, std::size_t count);
bool ReadMemoryFile(int file, std::size_t offset, void* destination, std::size_t count);

}  // namespace host_memory
