// A heap for tests that logs every call and fails chosen ones. It stands in for the codec's heap
// in-process, or for a loaded plugin file's own malloc, realloc and free imports.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct HeapCall {
    char kind;         // 'a' allocate, 'r' resize, 'f' release
    size_t size;       // requested size; 0 for a release
    void* allocation;  // the allocation passed in (resize, release)
    void* result;      // the allocation handed back; null when the call failed
};

// What the installed fault heap does and has seen, e.g. FaultHeap{.fail_at = 2}. Allocate and
// resize calls count from 1, and releases never fail. fail_at 0 fails nothing, and k fails the
// k-th call; with persistent, every call after it fails too.
// With guard_pages, every allocation that the heap hands out ends right before an inaccessible
// page, and every resize moves the allocation. An allocation that is released or moved stays
// inaccessible until the heap is removed. So a store past an allocation, or through a stale
// pointer to one, faults in every build.
struct FaultHeap {
    int fail_at = 0;
    bool persistent = false;
    bool guard_pages = false;
    int calls = 0;
    int failures = 0;  // calls failed on purpose
    std::vector<HeapCall> log = {};
};

// Serves the codec's heap from heap, which the caller owns, until RemoveFaultHeap. Both live in
// the codec_fault_heap library, for tests that link the codec. Installing or removing a fault
// heap ends the call observed so far, and gives back the call's released guarded allocations.
void InstallFaultHeap(FaultHeap* heap);
void RemoveFaultHeap();

// Points the heap imports of module (a loaded plugin file) at heap until RemovePluginFaultHeap,
// which must come before the module is unloaded. False, with error saying why, when the module
// lacks one of the three imports, an import slot cannot be written, or the fault heap is in a
// plugin already; then nothing is changed.
bool InstallPluginFaultHeap(void* module, FaultHeap* heap, std::string* error);
// Puts the module's own imports back, if installed; false when a slot could not be written.
bool RemovePluginFaultHeap();

// The log as words such as "a1024 r2048 r1019 f"; a failed call ends in "!".
std::string DescribeHeapLog(const std::vector<HeapCall>& log);

// Empty when every allocation handed out was released exactly once and nothing else was
// released; otherwise what went wrong.
std::string HeapLogFaults(const std::vector<HeapCall>& log);
