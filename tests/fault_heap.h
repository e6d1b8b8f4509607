// A heap for the method frame that logs every call and fails a chosen one.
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
    std::vector<HeapCall> log;
};

// Routes the codec's heap through heap until RemoveFaultHeap.
void InstallFaultHeap(FaultHeap* heap);
void RemoveFaultHeap();

// The log as words such as "a1024 r2048 r1019 f"; a failed call ends in "!".
std::string DescribeHeapLog(const std::vector<HeapCall>& log);

// Empty when every block handed out was released exactly once and nothing else was released;
// otherwise what went wrong.
std::string HeapLogFaults(const std::vector<HeapCall>& log);
