// Hints to the host about memory that is about to be used.
#pragma once

#include <cstddef>

// Has the host supply the pages of [bytes, bytes + size) in one step before
// they are written whole, which costs far less than a fault for each page.
// Does nothing where the host cannot.
void PopulateForWriting(void* bytes, std::size_t size);
