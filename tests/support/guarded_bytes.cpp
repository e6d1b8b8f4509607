#include "guarded_bytes.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "guarded_pages.h"

namespace {

using guarded_pages::PageSize;

// The pages between the region's two guards.
unsigned char* ReadableStart(const GuardedBytes& guarded) {
    return static_cast<unsigned char*>(guarded.region) + PageSize();
}
size_t ReadableSize(const GuardedBytes& guarded) { return guarded.region_size - 2 * PageSize(); }

// The regions given back, still readable between their guards, kept for the next bytes that fit.
// A test guards thousands of arguments, and mapping, protecting and unmapping a region for each
// would cost more than the call under test.
constexpr size_t kSpareRegions = 64;
std::mutex spare_lock;
std::vector<GuardedBytes> spare_regions;

// Takes into *spare the smallest spare region whose readable pages hold size bytes, so that the
// large regions stay for large bytes. Returns false when no spare region holds them.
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

// A new region whose readable pages hold size bytes, a guard on each side.
GuardedBytes MapRegion(size_t size) {
    const size_t page = PageSize();
    const size_t readable = (size + page - 1) / page * page;
    return {nullptr, 0, guarded_pages::MapBetweenGuards(readable), readable + 2 * page};
}

}  // namespace

GuardedBytes MakeGuardedSpace(size_t size, GuardSide side) {
    GuardedBytes guarded = {};
    if (!TakeSpareRegion(size, &guarded)) guarded = MapRegion(size);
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

void FreeGuardedBytes(GuardedBytes* guarded) {
    const std::lock_guard<std::mutex> hold(spare_lock);
    if (spare_regions.size() < kSpareRegions) {
        spare_regions.push_back(*guarded);
    } else {
        guarded_pages::UnmapPages(static_cast<unsigned char*>(guarded->region),
                                  guarded->region_size);
    }
    *guarded = GuardedBytes{};
}
