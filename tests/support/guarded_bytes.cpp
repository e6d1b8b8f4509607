#include "guarded_bytes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

#if defined(_WIN32)
size_t QueryPageSize() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
}
void* MapPages(size_t size) {
    return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}
bool SetAccess(void* pages, size_t size, bool accessible) {
    DWORD old = 0;
    return VirtualProtect(pages, size, accessible ? PAGE_READWRITE : PAGE_NOACCESS, &old) != 0;
}
void UnmapPages(void* region, size_t) { VirtualFree(region, 0, MEM_RELEASE); }
#else
size_t QueryPageSize() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }
void* MapPages(size_t size) {
    void* region = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return region == MAP_FAILED ? nullptr : region;
}
bool SetAccess(void* pages, size_t size, bool accessible) {
    return mprotect(pages, size, accessible ? PROT_READ | PROT_WRITE : PROT_NONE) == 0;
}
void UnmapPages(void* region, size_t size) { munmap(region, size); }
#endif

// Asked once: under Wine each query is a system call.
size_t PageSize() {
    static const size_t page = QueryPageSize();
    return page;
}

// Stops the test program when the pages cannot be had, which no test could go on without.
void Require(bool done, const char* what) {
    if (done) return;
    std::fprintf(stderr, "guarded bytes: cannot %s pages\n", what);
    std::abort();
}

// The pages between the region's two guards.
unsigned char* ReadableStart(const GuardedBytes& guarded) {
    return static_cast<unsigned char*>(guarded.region) + PageSize();
}
size_t ReadableSize(const GuardedBytes& guarded) { return guarded.region_size - 2 * PageSize(); }

// Opens or closes the readable pages, if there are any.
void SetReadableAccess(const GuardedBytes& guarded, bool accessible) {
    if (ReadableSize(guarded) == 0) return;
    Require(SetAccess(ReadableStart(guarded), ReadableSize(guarded), accessible),
            accessible ? "unprotect" : "protect");
}

// Regions given back, readable between their guards, kept for the next bytes that fit: the fault
// heap makes one for each of the thousands of heap calls of a test, and mapping, protecting and
// unmapping each cost more than the call under test. It gives back a call's blocks only when the
// call ends, some thirty for a long argument, and then wants them all again for the next call.
constexpr size_t kSpareRegions = 64;
std::mutex spare_lock;
std::vector<GuardedBytes> spare_regions;

// The smallest spare region whose readable pages hold size bytes, if any, so that the regions
// of large blocks stay for large blocks.
bool TakeSpareRegion(size_t size, GuardedBytes* spare) {
    const std::lock_guard<std::mutex> hold(spare_lock);
    auto best = spare_regions.end();
    for (auto it = spare_regions.begin(); it != spare_regions.end(); ++it) {
        if (ReadableSize(*it) < size) continue;
        if (best == spare_regions.end() || it->region_size < best->region_size) best = it;
    }
    if (best == spare_regions.end()) return false;
    *spare = *best;
    spare_regions.erase(best);
    return true;
}

}  // namespace

GuardedBytes MakeGuardedSpace(size_t size, GuardSide side) {
    const size_t page = PageSize();
    GuardedBytes guarded = {};
    if (!TakeSpareRegion(size, &guarded)) {
        const size_t readable = (size + page - 1) / page * page;
        auto* region = static_cast<unsigned char*>(MapPages(readable + 2 * page));
        Require(region != nullptr, "map");
        Require(SetAccess(region, page, false) && SetAccess(region + page + readable, page, false),
                "protect");
        guarded = {nullptr, 0, region, readable + 2 * page, false};
    }
    guarded.data = side == GuardSide::kBeforeStart
                       ? ReadableStart(guarded)
                       : ReadableStart(guarded) + ReadableSize(guarded) - size;
    guarded.size = size;
    return guarded;
}

GuardedBytes MakeGuardedBytes(const std::string& bytes, GuardSide side) {
    const GuardedBytes guarded = MakeGuardedSpace(bytes.size(), side);
    std::copy(bytes.begin(), bytes.end(), guarded.data);
    return guarded;
}

void SealGuardedBytes(GuardedBytes* guarded) {
    SetReadableAccess(*guarded, false);
    guarded->sealed = true;
}

void FreeGuardedBytes(GuardedBytes* guarded) {
    const std::lock_guard<std::mutex> hold(spare_lock);
    if (spare_regions.size() < kSpareRegions) {
        if (guarded->sealed) SetReadableAccess(*guarded, true);
        guarded->sealed = false;
        spare_regions.push_back(*guarded);
    } else {
        UnmapPages(guarded->region, guarded->region_size);
    }
    *guarded = GuardedBytes{};
}
