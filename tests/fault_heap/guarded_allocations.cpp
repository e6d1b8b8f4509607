#include "guarded_allocations.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "guarded_pages.h"

namespace {

using guarded_pages::PageSize;
using guarded_pages::PageStart;
using guarded_pages::SetPageAccess;

// A large mapping, kept for the whole process, that allocations fill from the top down. An
// inaccessible page guards each end. Each new allocation ends flush against the sealed allocation
// above it where it can, so that a growth changes the access of pages once, to seal the
// allocation that it leaves. The pages from low up to the top guard hold the allocations handed
// out since the stack was last opened, open or sealed, and the guard pages put between two open
// allocations. The pages below low are open and free.
struct AllocationStack {
    unsigned char* base;  // the bottom guard
    unsigned char* top;   // the top guard
    unsigned char* low;
    bool low_sealed;  // the page at low is inaccessible, so a new allocation may end there
    int open_count;   // the open allocations in the stack
};

// Room for the allocations of a few calls on arguments of tens of kilobytes. A larger allocation
// gets a mapping of its own size.
constexpr size_t kStackSize = size_t{4} << 20;

struct OpenAllocation {
    size_t stack;  // its index in stacks
    size_t size;
};

std::vector<AllocationStack> stacks;
size_t current_stack = 0;  // the stack that takes the next allocation, while it has room
std::map<const void*, OpenAllocation> open_allocations;

// The bytes that an allocation of size bytes takes. It takes one at least, so that each
// allocation has an address of its own.
size_t Footprint(size_t size) { return std::max(size, size_t{1}); }

// A new stack with room for footprint bytes at least.
AllocationStack MapStack(size_t footprint) {
    const size_t page = PageSize();
    const size_t room = (std::max(footprint, kStackSize) + page - 1) / page * page;
    unsigned char* base = guarded_pages::MapBetweenGuards(room);
    unsigned char* top = base + page + room;
    return {base, top, top, true, 0};
}

// Where a new allocation in stack would end. It ends right below the stack's lowest allocation
// when that allocation is sealed, or when the new one replaces it: the caller seals a replaced
// allocation before it goes on. Otherwise the new one ends a page lower, below a guard page of its
// own.
unsigned char* NewAllocationEnd(size_t stack, void* replaced) {
    const AllocationStack& s = stacks[stack];
    const bool replaced_is_lowest = replaced != nullptr &&
                                    open_allocations.at(replaced).stack == stack &&
                                    PageStart(static_cast<unsigned char*>(replaced)) == s.low;
    return s.low_sealed || replaced_is_lowest ? s.low : s.low - PageSize();
}

bool Fits(size_t stack, const unsigned char* end, size_t footprint) {
    const unsigned char* bottom = stacks[stack].base + PageSize();
    return end >= bottom && static_cast<size_t>(end - bottom) >= footprint;
}

// The stack for a new allocation: the current one while it has room, else an empty one that has
// room, else a new one.
size_t StackFor(size_t footprint, void* replaced) {
    if (!stacks.empty() &&
        Fits(current_stack, NewAllocationEnd(current_stack, replaced), footprint)) {
        return current_stack;
    }
    for (current_stack = 0; current_stack < stacks.size(); ++current_stack) {
        const AllocationStack& s = stacks[current_stack];
        if (s.low == s.top && Fits(current_stack, s.top, footprint)) return current_stack;
    }
    stacks.push_back(MapStack(footprint));
    return current_stack;
}

// A new allocation of size bytes. It replaces the open allocation replaced, or none (null).
void* PlaceAllocation(size_t size, void* replaced) {
    const size_t footprint = Footprint(size);
    const size_t stack = StackFor(footprint, replaced);
    AllocationStack& s = stacks[stack];
    unsigned char* end = NewAllocationEnd(stack, replaced);
    if (end != s.low) SetPageAccess(end, PageSize(), false);
    unsigned char* start = end - footprint;
    s.low = PageStart(start);
    s.low_sealed = false;
    ++s.open_count;
    open_allocations[start] = {stack, size};
    return start;
}

}  // namespace

void* TakeGuardedAllocation(size_t size) { return PlaceAllocation(size, nullptr); }

bool IsOpenGuardedAllocation(const void* allocation) {
    return open_allocations.count(allocation) != 0;
}

void* MoveGuardedAllocation(void* allocation, size_t size) {
    void* moved = PlaceAllocation(size, allocation);
    std::memcpy(moved, allocation, std::min(open_allocations.at(allocation).size, size));
    SealGuardedAllocation(allocation);
    return moved;
}

void SealGuardedAllocation(void* allocation) {
    const auto open = open_allocations.find(allocation);
    AllocationStack& s = stacks[open->second.stack];
    auto* bytes = static_cast<unsigned char*>(allocation);
    unsigned char* first_page = PageStart(bytes);
    unsigned char* end = bytes + Footprint(open->second.size);
    SetPageAccess(first_page, static_cast<size_t>(end - first_page), false);
    if (first_page == s.low) s.low_sealed = true;
    --s.open_count;
    open_allocations.erase(open);
}

void ReopenSealedAllocations() {
    for (AllocationStack& s : stacks) {
        if (s.open_count != 0 || s.low == s.top) continue;
        SetPageAccess(s.low, static_cast<size_t>(s.top - s.low), true);
        s.low = s.top;
        s.low_sealed = true;
    }
}
