// Bytes between two inaccessible pages, flush against the page after their end or the page before
// their start. Reading or writing one byte past that edge faults in every build, with no
// sanitizer.
#pragma once

#include <cstddef>
#include <string>

struct GuardedBytes {
    unsigned char* data;  // a copy of the bytes, writable
    size_t size;
    void* region;  // the readable pages with an inaccessible page on each side
    size_t region_size;
};

// Which inaccessible page the bytes sit flush against. Only a size that is a whole number of
// pages sits flush against both.
enum class GuardSide { kAfterEnd, kBeforeStart };

// A copy of bytes, or size bytes of any content, flush against the guard on side.
GuardedBytes MakeGuardedBytes(const std::string& bytes, GuardSide side = GuardSide::kAfterEnd);
GuardedBytes MakeGuardedSpace(size_t size, GuardSide side = GuardSide::kAfterEnd);

// Gives the bytes' pages back; they may hold the next guarded bytes.
void FreeGuardedBytes(GuardedBytes* guarded);
