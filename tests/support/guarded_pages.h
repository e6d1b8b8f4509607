// Whole pages of memory for the guarded bytes and the fault heap's guarded allocations: mapped,
// made inaccessible or accessible again, and unmapped, on Linux and on Windows. A failure stops
// the test program, which cannot go on without the pages.
#pragma once

#include <cstddef>

namespace guarded_pages {

// The size of a page, asked once: under Wine each query is a system call.
size_t PageSize();

// Makes the size bytes of pages from pages on accessible (readable and writable) or inaccessible.
// size may be 0.
void SetPageAccess(unsigned char* pages, size_t size, bool accessible);

// Maps readable bytes of new pages, a whole number of pages, between an inaccessible page below
// them and one above them. Returns the address of the page below.
unsigned char* MapBetweenGuards(size_t readable);

// Unmaps the size bytes of pages from pages on, which MapBetweenGuards mapped, all at once.
void UnmapPages(unsigned char* pages, size_t size);

// address rounded down to the start of its page.
unsigned char* PageStart(unsigned char* address);

}  // namespace guarded_pages
