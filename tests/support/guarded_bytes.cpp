#include "guarded_bytes.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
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
size_t PageSize() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
}
void* MapPages(size_t size) {
    return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}
bool ProtectPage(void* page, size_t size) {
    DWORD old = 0;
    return VirtualProtect(page, size, PAGE_NOACCESS, &old) != 0;
}
void UnmapPages(void* region, size_t) { VirtualFree(region, 0, MEM_RELEASE); }
#else
size_t PageSize() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }
void* MapPages(size_t size) {
    void* region = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return region == MAP_FAILED ? nullptr : region;
}
bool ProtectPage(void* page, size_t size) { return mprotect(page, size, PROT_NONE) == 0; }
void UnmapPages(void* region, size_t size) { munmap(region, size); }
#endif

// Regions given back, each still ending at its inaccessible page, kept for the next bytes that
// fit: the fault heap makes one for each of the thousands of heap calls of a test, and mapping,
// protecting and unmapping each cost more than the call under test.
constexpr size_t kSpareRegions = 32;
std::mutex spare_lock;
std::vector<GuardedBytes> spare_regions;

// A spare region whose readable part holds size bytes and one before them, if any.
bool TakeSpareRegion(size_t size, GuardedBytes* spare) {
    const std::lock_guard<std::mutex> hold(spare_lock);
    const size_t page = PageSize();
    for (auto it = spare_regions.rbegin(); it != spare_regions.rend(); ++it) {
        if (it->region_size - page < size + 1) continue;
        *spare = *it;
        spare_regions.erase(std::next(it).base());
        return true;
    }
    return false;
}

}  // namespace

GuardedBytes MakeGuardedSpace(size_t size) {
    const size_t page = PageSize();
    GuardedBytes guarded = {};
    if (!TakeSpareRegion(size, &guarded)) {
        const size_t readable = (size + 1 + page - 1) / page * page;
        auto* region = static_cast<unsigned char*>(MapPages(readable + page));
        if (region == nullptr || !ProtectPage(region + readable, page)) std::abort();
        guarded = {nullptr, 0, region, readable + page};
    }
    guarded.data = static_cast<unsigned char*>(guarded.region) + guarded.region_size - page - size;
    guarded.size = size;
    return guarded;
}

GuardedBytes MakeGuardedBytes(const std::string& bytes) {
    const GuardedBytes guarded = MakeGuardedSpace(bytes.size());
    std::copy(bytes.begin(), bytes.end(), guarded.data);
    return guarded;
}

void FreeGuardedBytes(GuardedBytes* guarded) {
    {
        const std::lock_guard<std::mutex> hold(spare_lock);
        if (spare_regions.size() < kSpareRegions) {
            spare_regions.push_back(*guarded);
            *guarded = GuardedBytes{};
            return;
        }
    }
    UnmapPages(guarded->region, guarded->region_size);
    *guarded = GuardedBytes{};
}
