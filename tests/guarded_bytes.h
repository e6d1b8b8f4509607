// Bytes that end right before an inaccessible page, so that reading past them faults.
#pragma once

#include <cstddef>
#include <string>

struct GuardedBytes {
    unsigned char* data;  // the bytes; data[-1] is readable too
    size_t size;
    void* region;
    size_t region_size;
};

GuardedBytes MakeGuardedBytes(const std::string& bytes);
void FreeGuardedBytes(GuardedBytes* guarded);
