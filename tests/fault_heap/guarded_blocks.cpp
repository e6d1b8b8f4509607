#include "guarded_blocks.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "guarded_pages.h"

namespace {

using guarded_pages::PageSize;
using guarded_pages::PageStart;
using guarded_pages::SetPageAccess;

// A mapping that blocks fill from the top down, between an inaccessible page at each end. The
// pages from low up to the top guard hold the blocks handed out since it was last opened, open or
// sealed, and any guard page put between two open blocks; the pages below low are open and free.
struct BlockStack {
    unsigned char* base;  // the bottom guard
    unsigned char* top;   // the top guard
    unsigned char* low;
    bool low_sealed;  // the page at low is inaccessible, so that a new block may end there
    int open_blocks;
};

// Room for the blocks of a few calls on arguments of tens of kilobytes; a larger block gets a
// mapping of its own size.
constexpr size_t kStackSize = size_t{4} << 20;

struct OpenBlock {
    size_t stack;  // in stacks
    size_t size;
};

std::vector<BlockStack> stacks;
size_t current_stack = 0;  // the one that takes the next block, when it has room
std::map<const void*, OpenBlock> open_blocks;

// The bytes that a block of size bytes takes: one at least, so that each block has an address of
// its own.
size_t Footprint(size_t size) { return std::max(size, size_t{1}); }

// A new stack with room for footprint bytes at least.
BlockStack MapStack(size_t footprint) {
    const size_t page = PageSize();
    const size_t room = (std::max(footprint, kStackSize) + page - 1) / page * page;
    unsigned char* base = guarded_pages::MapBetweenGuards(room);
    unsigned char* top = base + page + room;
    return {base, top, top, true, 0};
}

// Where in stack a new block would end: right below its lowest block when that is sealed, or is
// replaced, the open block that the new one replaces and that is sealed before the caller goes
// on; else a page lower, below a guard page of its own.
unsigned char* NewBlockEnd(size_t stack, void* replaced) {
    const BlockStack& s = stacks[stack];
    const bool replaced_is_lowest = replaced != nullptr &&
                                    open_blocks.at(replaced).stack == stack &&
                                    PageStart(static_cast<unsigned char*>(replaced)) == s.low;
    return s.low_sealed || replaced_is_lowest ? s.low : s.low - PageSize();
}

bool Fits(size_t stack, const unsigned char* end, size_t footprint) {
    const unsigned char* bottom = stacks[stack].base + PageSize();
    return end >= bottom && static_cast<size_t>(end - bottom) >= footprint;
}

// The stack for a new block: the current one while it has room, else an empty one that has it,
// else a new one.
size_t StackFor(size_t footprint, void* replaced) {
    if (!stacks.empty() && Fits(current_stack, NewBlockEnd(current_stack, replaced), footprint)) {
        return current_stack;
    }
    for (current_stack = 0; current_stack < stacks.size(); ++current_stack) {
        const BlockStack& s = stacks[current_stack];
        if (s.low == s.top && Fits(current_stack, s.top, footprint)) return current_stack;
    }
    stacks.push_back(MapStack(footprint));
    return current_stack;
}

// A new block, to replace the open block replaced, or none (null).
void* PlaceBlock(size_t size, void* replaced) {
    const size_t footprint = Footprint(size);
    const size_t stack = StackFor(footprint, replaced);
    BlockStack& s = stacks[stack];
    unsigned char* end = NewBlockEnd(stack, replaced);
    if (end != s.low) SetPageAccess(end, PageSize(), false);
    unsigned char* block = end - footprint;
    s.low = PageStart(block);
    s.low_sealed = false;
    ++s.open_blocks;
    open_blocks[block] = {stack, size};
    return block;
}

}  // namespace

void* TakeGuardedBlock(size_t size) { return PlaceBlock(size, nullptr); }

bool IsOpenGuardedBlock(const void* block) { return open_blocks.count(block) != 0; }

void* MoveGuardedBlock(void* block, size_t size) {
    void* moved = PlaceBlock(size, block);
    std::memcpy(moved, block, std::min(open_blocks.at(block).size, size));
    SealGuardedBlock(block);
    return moved;
}

void SealGuardedBlock(void* block) {
    const auto open = open_blocks.find(block);
    BlockStack& s = stacks[open->second.stack];
    auto* bytes = static_cast<unsigned char*>(block);
    unsigned char* first_page = PageStart(bytes);
    unsigned char* end = bytes + Footprint(open->second.size);
    SetPageAccess(first_page, static_cast<size_t>(end - first_page), false);
    if (first_page == s.low) s.low_sealed = true;
    --s.open_blocks;
    open_blocks.erase(open);
}

void ReopenSealedBlocks() {
    for (BlockStack& s : stacks) {
        if (s.open_blocks != 0 || s.low == s.top) continue;
        SetPageAccess(s.low, static_cast<size_t>(s.top - s.low), true);
        s.low = s.top;
        s.low_sealed = true;
    }
}
