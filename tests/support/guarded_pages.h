// Whole pages of memory for the guarded bytes and the fault heap's guarded allocations: mapped,
// made inaccessible or accessible again, and unmapped, on Linux and on Windows. A failure stops
// the test program, which cannot go on without the pages.
#pragma once

#include <cstddef>

namespace guarded_pages {

// The size of a page, asked once: under Wine each query is a system call.
size_t PageSize();

// Makes the pages from pages, size bytes of them, accessible (readable and writable) or not; size
// may be 0.
void SetPageAccess(unsigned char* pages, size_t size, bool accessible);

// readable bytes of new pages, a whole number of pages, between an inaccessible page below them
// and one above them; returns the page below.
unsigned char* MapBetweenGuards(size_t readable);

// Gives back pages that MapBetweenGuards made, all of them at once.
void UnmapPages(unsigned char* pages, size_t size);

// address rounded down to the start of its page.
unsigned char* PageStart(unsigned char* address);

}  // namespace guarded_pages
