// Bytes between two inaccessible pages, flush against the one after their end or the one before
// their start, so that reading or writing one byte past that end faults in every build, without
// a sanitizer.
#pragma once

#include <cstddef>
#include <string>

struct GuardedBytes {
    unsigned char* data;  // a copy of the bytes, writable
    size_t size;
    void* region;  // the readable pages with an inaccessible page on each side
    size_t region_size;
    bool sealed;  // the readable pages are inaccessible too, until FreeGuardedBytes
};

// Which inaccessible page the bytes sit flush against. Only a size that is a whole number of
// pages sits flush against both.
enum class GuardSide { kAfterEnd, kBeforeStart };

// A copy of bytes, or size bytes of any content, flush against the guard on side.
GuardedBytes MakeGuardedBytes(const std::string& bytes, GuardSide side = GuardSide::kAfterEnd);
GuardedBytes MakeGuardedSpace(size_t size, GuardSide side = GuardSide::kAfterEnd);

// Makes the bytes inaccessible as well, so that any later load or store through a pointer to them
// faults, until FreeGuardedBytes gives their pages back.
void SealGuardedBytes(GuardedBytes* guarded);
void FreeGuardedBytes(GuardedBytes* guarded);
