// Bytes that end right before an inaccessible page, so that reading or writing one byte past them
// faults in every build, without a sanitizer.
#pragma once

#include <cstddef>
#include <string>

struct GuardedBytes {
    unsigned char* data;  // a copy of the bytes, writable; data[-1] is readable too
    size_t size;
    void* region;
    size_t region_size;
};

// A copy of bytes, or size bytes of any content, that end at an inaccessible page.
GuardedBytes MakeGuardedBytes(const std::string& bytes);
GuardedBytes MakeGuardedSpace(size_t size);
void FreeGuardedBytes(GuardedBytes* guarded);
