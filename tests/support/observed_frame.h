// The comparison of a run step with its byte step, which the run-step tests and the steps fuzz
// harness share. The argument and every allocation of the work buffer sit between inaccessible
// pages, and a released allocation stays inaccessible until the call ends. So a read past the
// argument, or a store past the buffer or into a released allocation, faults.
#pragma once

#include <string>

#include "fault_heap.h"
#include "frame_harness.h"
#include "guarded_bytes.h"
#include "method_steps.h"
#include "output_difference.h"

struct ObservedFrame {
    BuiltResult result;
    int heap_calls;           // allocations and resizes, failed ones included
    std::string heap_log;     // DescribeHeapLog of the calls
    std::string heap_faults;  // HeapLogFaults: empty when each allocation went back once
};

// Runs the frame over argument with step, failing the fail_at-th heap call (0: none), and returns
// what the call did.
inline ObservedFrame ObserveFrame(MethodStep step, const GuardedBytes& argument, int fail_at) {
    FaultHeap heap{.fail_at = fail_at, .guard_pages = true};
    InstallFaultHeap(&heap);
    const BuiltResult result = RunFrame(step, argument.data, static_cast<int32_t>(argument.size));
    RemoveFaultHeap();
    return {result, heap.calls, DescribeHeapLog(heap.log), HeapLogFaults(heap.log)};
}

// Whether a heap call of the frame failed: then its result is empty.
inline bool HeapCallFailed(const ObservedFrame& frame) {
    return frame.heap_log.find('!') != std::string::npos;
}

// Reports that empty_step's result is empty after a failed heap call, and how many bytes
// other_step's result has.
inline std::string EmptyAfterAFailure(const char* empty_step, const char* other_step,
                                      const std::string& other_result) {
    return std::string("the ") + empty_step +
           " step's result is empty after a failed heap call, and the " + other_step +
           " step's has " + std::to_string(other_result.size()) + " bytes";
}

// How the run step's call on argument differs from the byte step's; empty when it does not. The
// report names the first output byte that differs and the argument bytes that give it, then the
// heap calls and any allocation that went back wrongly.
inline std::string FrameMismatch(const MethodSteps& steps, const std::string& argument,
                                 const ObservedFrame& reference, const ObservedFrame& run) {
    const std::string& bytes = run.result.bytes;
    const std::string& reference_bytes = reference.result.bytes;
    const bool same_heap_calls = run.heap_log == reference.heap_log;
    if (bytes == reference_bytes && same_heap_calls &&
        run.result.from_null == reference.result.from_null && run.heap_faults.empty() &&
        reference.heap_faults.empty()) {
        return "";
    }
    std::string report;
    if (bytes == reference_bytes) {
        report = bytes.empty()
                     ? "both steps give the empty result"
                     : "both steps give the same " + std::to_string(bytes.size()) + " output bytes";
    } else if (bytes.empty() && HeapCallFailed(run)) {
        report = EmptyAfterAFailure("run", "byte", reference_bytes);
    } else if (reference_bytes.empty() && HeapCallFailed(reference)) {
        report = EmptyAfterAFailure("byte", "run", bytes);
    } else {
        report = DescribeOutputDifference(steps.token, argument, 0, 0, reference_bytes, bytes,
                                          "the byte step's");
    }
    if (run.result.from_null != reference.result.from_null) {
        report += std::string("; only the ") + (run.result.from_null ? "run" : "byte") +
                  " step builds its result from a null address";
    }
    report += same_heap_calls ? "; both steps make the heap calls " + run.heap_log
                              : "; the run step's heap calls " + run.heap_log +
                                    " differ from the byte step's " + reference.heap_log;
    if (!reference.heap_faults.empty()) report += "; the byte step " + reference.heap_faults;
    if (!run.heap_faults.empty()) report += "; the run step " + run.heap_faults;
    return report;
}

struct StepComparison {
    int heap_calls;        // the byte step's allocations and resizes
    std::string mismatch;  // empty when the run step did as the byte step did
};

// Runs both steps of a method on argument, failing the fail_at-th heap call (0: none). It does so
// twice: once with the argument flush against the guard after its end, and once flush against the
// guard before its start. The argument sits flush against both at once only when its size is a
// whole number of pages.
inline StepComparison CompareSteps(const MethodSteps& steps, const std::string& argument,
                                   int fail_at) {
    StepComparison comparison = {0, ""};
    for (const GuardSide side : {GuardSide::kAfterEnd, GuardSide::kBeforeStart}) {
        GuardedBytes guarded = MakeGuardedBytes(argument, side);
        const ObservedFrame reference = ObserveFrame(steps.byte_step, guarded, fail_at);
        const ObservedFrame run = ObserveFrame(steps.run_step, guarded, fail_at);
        FreeGuardedBytes(&guarded);
        comparison.heap_calls = reference.heap_calls;
        const std::string mismatch = FrameMismatch(steps, argument, reference, run);
        if (mismatch.empty()) continue;
        comparison.mismatch =
            std::string(steps.name) +
            (side == GuardSide::kAfterEnd ? ", the argument ending at a guard: "
                                          : ", the argument starting at a guard: ") +
            mismatch;
        break;
    }
    return comparison;
}
