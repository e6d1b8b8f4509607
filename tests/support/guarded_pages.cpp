/*
 * Gives the two systems' page calls one shape, Map, Protect and Unmap, so that the code after the
 * platform branch is shared. Map reports failure as null and Protect as false, and Require turns
 * either into a message and an abort. Unmap's outcome is not checked.
 */
#include "guarded_pages.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace guarded_pages {

namespace {

#if defined(_WIN32)
size_t QueryPageSize() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
}
void* Map(size_t size) {
    return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}
bool Protect(void* pages, size_t size, bool accessible) {
    // VirtualProtect fails without a place to store the old protection, though nothing reads it
    // here.
    DWORD old = 0;
    return VirtualProtect(pages, size, accessible ? PAGE_READWRITE : PAGE_NOACCESS, &old) != 0;
}
// MEM_RELEASE demands size 0 and the address VirtualAlloc returned, so a region can only go back
// whole.
void Unmap(void* pages, size_t) { VirtualFree(pages, 0, MEM_RELEASE); }
#else
size_t QueryPageSize() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }
void* Map(size_t size) {
    void* pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap signals failure with MAP_FAILED, which is not null and would pass the check in
    // MapPages.
    return pages == MAP_FAILED ? nullptr : pages;
}
bool Protect(void* pages, size_t size, bool accessible) {
    return mprotect(pages, size, accessible ? PROT_READ | PROT_WRITE : PROT_NONE) == 0;
}
void Unmap(void* pages, size_t size) { munmap(pages, size); }
#endif

void Require(bool done, const char* what) {
    if (done) return;
    std::fprintf(stderr, "guarded pages: cannot %s pages\n", what);
    std::abort();
}

// size bytes of new pages, a whole number of pages, readable and writable.
unsigned char* MapPages(size_t size) {
    auto* pages = static_cast<unsigned char*>(Map(size));
    Require(pages != nullptr, "map");
    return pages;
}

}  // namespace

size_t PageSize() {
    static const size_t page = QueryPageSize();
    return page;
}

void SetPageAccess(unsigned char* pages, size_t size, bool accessible) {
    if (size == 0) return;
    Require(Protect(pages, size, accessible), accessible ? "unprotect" : "protect");
}

unsigned char* MapBetweenGuards(size_t readable) {
    const size_t page = PageSize();
    // With 4096-byte pages and readable 8192, this maps 16384 bytes, and the guards start at
    // offsets 0 and 12288.
    unsigned char* pages = MapPages(readable + 2 * page);
    SetPageAccess(pages, page, false);
    SetPageAccess(pages + page + readable, page, false);
    return pages;
}

void UnmapPages(unsigned char* pages, size_t size) { Unmap(pages, size); }

unsigned char* PageStart(unsigned char* address) {
    const auto at = reinterpret_cast<uintptr_t>(address);
    // With 4096-byte pages, 0x12345 loses its remainder 0x345 and gives 0x12000.
    return address - at % PageSize();
}

}  // namespace guarded_pages
