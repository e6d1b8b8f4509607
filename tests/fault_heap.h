// A heap that logs every call and fails chosen ones, for the method frame in-process or for the
// plugin file's own heap imports.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct HeapCall {
    char kind;     // 'a' allocate, 'r' resize, 'f' release
    size_t size;   // requested size; 0 for a release
    void* block;   // the block passed in (resize, release)
    void* result;  // the block handed back; null when the call failed
};

// Countdown to the failing call: allocate and resize calls count, releases never fail.
// 0 fails nothing; k fails the k-th call, and with persistent every call after it too.
struct FaultHeap {
    int fail_at = 0;
    bool persistent = false;
    int calls = 0;
    int failures = 0;  // calls failed on purpose
    std::vector<HeapCall> log;
};

// The routines that serve the active FaultHeap, with the signatures of malloc, realloc and free.
void* FaultHeapAllocate(size_t size);
void* FaultHeapResize(void* block, size_t size);
void FaultHeapRelease(void* block);
// Makes heap the one the routines serve; null hands calls straight to the standard heap.
void ActivateFaultHeap(FaultHeap* heap);

// Routes the codec's heap through heap until RemoveFaultHeap.
void InstallFaultHeap(FaultHeap* heap);
void RemoveFaultHeap();

// The log as words such as "a1024 r2048 r1019 f"; a failed call ends in "!".
std::string DescribeHeapLog(const std::vector<HeapCall>& log);

// Empty when every block handed out was released exactly once and nothing else was released;
// otherwise what went wrong.
std::string HeapLogFaults(const std::vector<HeapCall>& log);
