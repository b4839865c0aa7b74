// Large blocks of a program load (the file's bytes, the line array) are touched once, page by page;
// backing them with huge pages makes that first touch many times cheaper.
#pragma once

#include <cstddef>

// Asks the system to back the whole 2 MiB pages inside [data, data + bytes) with huge pages. A hint
// only: nothing changes where the system does not offer it.
void adviseHugePages(const void* data, size_t bytes);

// Maps memory for the whole pages inside [data, data + bytes) now, as writes would, without changing
// what is there: another thread can take that cost while this one works. Nothing where the system
// cannot do it.
void populatePages(const void* data, size_t bytes);
