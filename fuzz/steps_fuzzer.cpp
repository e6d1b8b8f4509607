// Fuzzes each method's run step against its byte step. Both steps must give the same result and
// make the same heap calls, with the same sizes, on an argument against a guard page on either
// side, with the same heap call made to fail. That call is one that the argument makes, so that
// short fuzzing sessions fail each of them.
#include <algorithm>
#include <vector>

#include "fault_heap.h"
#include "fuzz_checks.h"
#include "method_steps.h"
#include "observed_frame.h"

namespace {

// The allocations and resizes that step makes on argument when none fails, in order.
std::vector<HeapCall> FailableCalls(MethodStep step, const std::string& argument) {
    FaultHeap heap;
    InstallFaultHeap(&heap);
    RunFrame(step, argument);
    RemoveFaultHeap();
    std::erase_if(heap.log, [](const HeapCall& call) { return call.kind == 'f'; });
    return heap.log;
}

#if defined(FUZZING)
// The failing call's kind, as a slot of the counters: none, the first allocation, the trim (the
// one resize that shrinks the buffer), or growth k. The growths past the last slot share it.
constexpr int kNoFailure = 0;
constexpr int kFirstAllocation = 1;
constexpr int kTrim = 2;
constexpr int kFirstGrowth = 3;
constexpr int kSlots = kFirstGrowth + 32;

int FailingCallSlot(const std::vector<HeapCall>& calls, int fail_at) {
    if (fail_at == 0) return kNoFailure;
    if (fail_at == 1) return kFirstAllocation;
    const auto at = static_cast<size_t>(fail_at - 1);
    if (calls[at].size < calls[at - 1].size) return kTrim;
    return std::min(kFirstGrowth + fail_at - 2, kSlots - 1);
}

// libFuzzer reads this section as extra coverage and clears it before each input. So an input
// that fails a kind of call that no kept input of its method failed counts as new, and is kept.
__attribute__((used, section("__libfuzzer_extra_counters"))) uint8_t failing_calls[2][kSlots];
#endif

}  // namespace

// Bit 0 of the first byte chooses the method. Its other seven bits, modulo one more than the
// count of calls, choose the heap call to fail: calls count from 1, and 0 fails none. The rest of
// the input is the argument. Seven bits reach every call of an argument up to 40 KB, which makes
// at most 1 + 120 + 1 calls.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int method = data[0] & 1;
    const MethodSteps& steps = method != 0 ? kDecodeSteps : kEncodeSteps;
    const std::string argument = AsText(data + 1, size - 1);
    const std::vector<HeapCall> calls = FailableCalls(steps.byte_step, argument);
    const int fail_at = (data[0] >> 1) % (static_cast<int>(calls.size()) + 1);
#if defined(FUZZING)
    failing_calls[method][FailingCallSlot(calls, fail_at)] = 1;
#endif
    const StepComparison comparison = CompareSteps(steps, argument, fail_at);
    Require(comparison.mismatch.empty(), comparison.mismatch.c_str(), data, size);
    return 0;
}
