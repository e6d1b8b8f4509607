// A call of the method frame as the comparisons of a run step with its byte step see it, and that
// comparison, which the run-step tests and the steps fuzz harness share. The argument and every
// work block sit between inaccessible pages, and a released block stays inaccessible until the
// call ends, so that a read past the argument or a store past a block or into a stale one faults.
#pragma once

#include <string>

#include "fault_heap.h"
#include "frame_harness.h"
#include "guarded_bytes.h"
#include "method_steps.h"

struct ObservedFrame {
    BuiltResult result;
    int heap_calls;           // allocations and resizes, failed ones included
    std::string heap_log;     // DescribeHeapLog of the calls
    std::string heap_faults;  // HeapLogFaults of the calls: empty when each block went back once
};

// The frame over step on argument, with the fail_at-th heap call failing (0: none).
inline ObservedFrame ObserveFrame(MethodStep step, const GuardedBytes& argument, int fail_at) {
    FaultHeap heap{.fail_at = fail_at, .guard_pages = true};
    InstallFaultHeap(&heap);
    const BuiltResult result = RunFrame(step, argument.data, static_cast<int32_t>(argument.size));
    RemoveFaultHeap();
    return {result, heap.calls, DescribeHeapLog(heap.log), HeapLogFaults(heap.log)};
}

// How the run step's call differs from the byte step's; empty when it does not.
inline std::string FrameMismatch(const ObservedFrame& reference, const ObservedFrame& run) {
    if (!reference.heap_faults.empty()) return "the byte step " + reference.heap_faults;
    if (!run.heap_faults.empty()) return "the run step " + run.heap_faults;
    if (run.heap_log != reference.heap_log) {
        return "the run step's heap calls " + run.heap_log + " differ from the byte step's " +
               reference.heap_log;
    }
    if (run.result.from_null != reference.result.from_null) {
        return "only one step builds its result from a null address";
    }
    if (run.result.bytes != reference.result.bytes) {
        return "the run step's result of " + std::to_string(run.result.bytes.size()) +
               " bytes differs from the byte step's of " +
               std::to_string(reference.result.bytes.size());
    }
    return "";
}

struct StepComparison {
    int heap_calls;        // the byte step's allocations and resizes
    std::string mismatch;  // empty when the run step did as the byte step did
};

// Runs both steps of a method on argument with the fail_at-th heap call failing (0: none), once
// with the argument flush against the guard after its end and once against the one before its
// start: it sits flush against both at once only when its size is a whole number of pages.
inline StepComparison CompareSteps(const MethodSteps& steps, const std::string& argument,
                                   int fail_at) {
    StepComparison comparison = {0, ""};
    for (const GuardSide side : {GuardSide::kAfterEnd, GuardSide::kBeforeStart}) {
        GuardedBytes guarded = MakeGuardedBytes(argument, side);
        const ObservedFrame reference = ObserveFrame(steps.byte_step, guarded, fail_at);
        const ObservedFrame run = ObserveFrame(steps.run_step, guarded, fail_at);
        FreeGuardedBytes(&guarded);
        comparison.heap_calls = reference.heap_calls;
        const std::string mismatch = FrameMismatch(reference, run);
        if (mismatch.empty()) continue;
        comparison.mismatch = std::string(steps.name) + ": " + mismatch +
                              (side == GuardSide::kAfterEnd ? ", the argument ending at a guard"
                                                            : ", the argument starting at a guard");
        break;
    }
    return comparison;
}
