// The heap fault sweep that the in-process and the end-to-end suites share: the table of arguments,
// and the loop that fails each heap call of a method call in turn.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fault_heap.h"

struct SweepArgument {
    const char* name;
    bool null_handle;  // the argument is a null handle rather than these bytes
    std::string bytes;
    // For an argument chosen for the bytes that encoding escapes or copies: how many it escapes.
    std::optional<size_t> escaped = {};
};

inline std::string RepeatText(const std::string& unit, size_t length) {
    std::string text;
    while (text.size() < length) text += unit;
    text.resize(length);
    return text;
}

// An argument for each of the frame's first capacities, and long arguments of each kind for both
// methods.
inline std::vector<SweepArgument> SweepArguments() {
    return {
        {"empty", false, ""},
        {"null handle", true, ""},
        {"short", false, "a b%41"},
        {"1018 bytes", false, std::string(1018, 'a')},
        {"1019 bytes", false, std::string(1019, 'a')},
        {"2043 bytes", false, std::string(2043, 'a')},
        {"5000 plain bytes", false, RepeatText("plain_Text-0.9", 5000), 0},
        {"5000 bytes that encoding escapes", false, RepeatText(std::string(" %/?~\xE9\0", 7), 5000),
         5000},
        {"5001 bytes of escapes", false, RepeatText("%E9%41%2b%00", 5001)},
        {"5000 bytes of escapes, percent signs and other bytes", false,
         RepeatText("a%41 b%zz+%%~\xC3", 5000)},
        {"5000 bytes cut short", false, RepeatText("x%2", 4998) + "%4"},
    };
}

// Totals over every sweep that one test program ran, printed when its suite ends.
struct SweepTotals {
    long calls = 0;  // method calls with a heap call made to fail
    long failures = 0;
};

// Makes one call of a method under the fault heap, and checks its result and its argument.
typedef std::function<void(const std::string& context)> SweepCall;

// Makes call once with no heap call failing, and counts its heap calls. Then makes it again for
// every k, failing the k-th heap call, once transiently and once persistently. Checks the heap
// log after every call.
inline void SweepHeapFaults(FaultHeap* heap, const std::string& name, const SweepCall& call,
                            SweepTotals* totals) {
    *heap = FaultHeap{};
    call(name + ", clean");
    const int clean_calls = heap->calls;
    ASSERT_GT(clean_calls, 0) << name << ": the heap was not called";
    for (const bool persistent : {false, true}) {
        for (int k = 1; k <= clean_calls; ++k) {
            const std::string context = name + (persistent ? ", persistent" : ", transient") +
                                        " failure at call " + std::to_string(k);
            *heap = FaultHeap{.fail_at = k, .persistent = persistent};
            call(context);
            EXPECT_GE(heap->failures, 1) << context;
            EXPECT_EQ(HeapLogFaults(heap->log), "")
                << context << ": " << DescribeHeapLog(heap->log);
            totals->calls += 1;
            totals->failures += heap->failures;
        }
    }
}

inline void PrintSweepTotals(const char* suite, const SweepTotals& totals) {
    std::printf("fault sweep (%s): %ld method calls, %ld injected failures\n", suite, totals.calls,
                totals.failures);
}
