// Fuzzes each method's run step against its byte step: on the same argument, with the same heap
// call made to fail, both must give the same result and make the same heap calls with the same
// sizes. The argument sits flush against a guard after its end and then against one before its
// start, and every work block ends at one, so that a read past the argument or a store past a
// block faults in every build.
#include "fuzz_checks.h"
#include "method_steps.h"
#include "observed_frame.h"

// The first byte chooses the method (bit 0) and the heap call to fail (the other bits, from 1;
// 0 fails none); the rest is the argument.
constexpr int kFailAtLimit = 32;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const MethodSteps& steps = (data[0] & 1) != 0 ? kDecodeSteps : kEncodeSteps;
    const int fail_at = (data[0] >> 1) % kFailAtLimit;
    const StepComparison comparison = CompareSteps(steps, AsText(data + 1, size - 1), fail_at);
    Require(comparison.mismatch.empty(), comparison.mismatch.c_str());
    return 0;
}
