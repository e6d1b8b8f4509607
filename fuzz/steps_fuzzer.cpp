// Fuzzes each method's run step against its byte step: on the same argument, with the same heap
// call made to fail, both must give the same result and make the same heap calls with the same
// sizes. The argument and every work block end at an inaccessible page, so that a read past the
// argument or a store past a block faults in every build.
#include "fuzz_checks.h"
#include "guarded_bytes.h"
#include "method_steps.h"
#include "observed_frame.h"

// The first byte chooses the method (bit 0) and the heap call to fail (the other bits, from 1;
// 0 fails none); the rest is the argument.
constexpr int kFailAtLimit = 32;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const MethodSteps& steps = (data[0] & 1) != 0 ? kDecodeSteps : kEncodeSteps;
    const int fail_at = (data[0] >> 1) % kFailAtLimit;
    GuardedBytes argument = MakeGuardedBytes(AsText(data + 1, size - 1));
    const ObservedFrame reference = ObserveFrame(steps.byte_step, argument, fail_at);
    const ObservedFrame run = ObserveFrame(steps.run_step, argument, fail_at);
    FreeGuardedBytes(&argument);
    Require(reference.heap_faults.empty() && run.heap_faults.empty(),
            "each block is released once");
    Require(run.heap_calls == reference.heap_calls,
            "the run step makes the byte step's heap calls");
    Require(run.result.from_null == reference.result.from_null &&
                run.result.bytes == reference.result.bytes,
            "the run step gives the byte step's result");
    return 0;
}
