// A call of the method frame as the comparisons of a run step with its byte step see it: the
// result and the heap calls that made it, with the argument and every work block ending right
// before an inaccessible page, so that a read past the argument or a store past a block faults.
#pragma once

#include <string>

#include "fault_heap.h"
#include "frame_harness.h"
#include "guarded_bytes.h"

struct ObservedFrame {
    BuiltResult result;
    std::string heap_calls;   // DescribeHeapLog of the calls
    std::string heap_faults;  // HeapLogFaults of the calls: empty when each block went back once
};

// The frame over step on argument, with the fail_at-th heap call failing (0: none).
inline ObservedFrame ObserveFrame(MethodStep step, const GuardedBytes& argument, int fail_at) {
    FaultHeap heap{.fail_at = fail_at, .guard_pages = true};
    InstallFaultHeap(&heap);
    const BuiltResult result = RunFrame(step, argument.data, static_cast<int32_t>(argument.size));
    RemoveFaultHeap();
    return {result, DescribeHeapLog(heap.log), HeapLogFaults(heap.log)};
}
