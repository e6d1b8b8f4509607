// The handlers' run steps against the plain byte steps: the same result bytes and the same heap
// calls, with the same sizes, for random arguments of every length and at the growth steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

#include "fault_heap.h"
#include "frame_harness.h"
#include "method_steps.h"

namespace {

constexpr int kLongestRandomArgument = 10 * 1024;

// What a call of the frame shows: the result and the heap calls that made it.
struct Observed {
    BuiltResult result;
    std::string heap_calls;
};

Observed Observe(ByteStep step, const std::string& argument, int fail_at) {
    FaultHeap heap{.fail_at = fail_at};
    InstallFaultHeap(&heap);
    const BuiltResult result = RunFrame(step, argument);
    RemoveFaultHeap();
    return {result, DescribeHeapLog(heap.log)};
}

// Compares the two steps of a method on one argument, with the fail_at-th heap call failing
// (0: none); returns how many heap calls the reference made.
int ExpectSameAsReference(const MethodSteps& steps, const std::string& argument, int fail_at,
                          const std::string& label) {
    const Observed reference = Observe(steps.byte_step, argument, fail_at);
    const Observed handler = Observe(steps.run_step, argument, fail_at);
    EXPECT_EQ(handler.heap_calls, reference.heap_calls) << steps.name << " " << label;
    EXPECT_EQ(handler.result.from_null, reference.result.from_null) << steps.name << " " << label;
    EXPECT_TRUE(handler.result.bytes == reference.result.bytes)
        << steps.name << " " << label << ": results differ";
    return 1 + static_cast<int>(
                   std::count(reference.heap_calls.begin(), reference.heap_calls.end(), ' '));
}

// Random bytes of one of four mixes, by seed: plain text, about one in ten bytes to escape,
// any byte, and mostly percent signs and hex digits so that escapes crowd and get cut short.
std::string RandomArgument(int length, std::mt19937* random) {
    static const std::string kMixes[] = {
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._",
        "abcdefghijklmnopqrstuvwxyz0123456789-._/?=&:% ",
        "",
        "%%%%%4aF0z",
    };
    const std::string& mix = kMixes[length % 4];
    std::string text(static_cast<size_t>(length), '\0');
    for (char& c : text) {
        const uint32_t draw = (*random)();
        c = static_cast<char>(mix.empty() ? draw & 0xFF : mix[draw % mix.size()]);
    }
    return text;
}

TEST(RunStep, MatchesThePlainStepOnRandomArgumentsOfEveryLengthUpToTenKilobytes) {
    std::mt19937 random(20261222);
    for (int length = 0; length <= kLongestRandomArgument; ++length) {
        const std::string argument = RandomArgument(length, &random);
        const std::string label = "random argument of length " + std::to_string(length);
        ExpectSameAsReference(kEncodeSteps, argument, 0, label);
        ExpectSameAsReference(kDecodeSteps, argument, 0, label);
        if (HasFailure()) return;
    }
}

TEST(RunStep, MatchesThePlainStepAtTheGrowthStepsAlsoWhenAnyHeapCallFails) {
    const struct {
        const char* name;
        std::string argument;
    } cases[] = {
        {"1018 copied bytes", std::string(1018, 'a')},
        {"1019 copied bytes", std::string(1019, 'a')},
        {"2043 copied bytes", std::string(2043, 'a')},
        {"339 spaces", std::string(339, ' ')},
        {"340 spaces", std::string(340, ' ')},
        {"1018 plain bytes and a final %", std::string(1018, 'a') + "%"},
        {"1017 plain bytes and a final %4", std::string(1017, 'a') + "%4"},
        {"1019 plain bytes and a final %", std::string(1019, 'a') + "%"},
        {"%41 1018 times", Repeat("%41", 1018)},
        {"%41 1019 times", Repeat("%41", 1019)},
        {"%41 2043 times and a final %", Repeat("%41", 2043) + "%"},
        {"340 spaces after 16 plain bytes", std::string(16, 'a') + std::string(340, ' ')},
    };
    for (const auto& c : cases) {
        for (const MethodSteps* steps : {&kEncodeSteps, &kDecodeSteps}) {
            const int calls = ExpectSameAsReference(*steps, c.argument, 0, c.name);
            for (int fail_at = 1; fail_at <= calls; ++fail_at) {
                ExpectSameAsReference(
                    *steps, c.argument, fail_at,
                    std::string(c.name) + ", heap call " + std::to_string(fail_at) + " failing");
            }
        }
    }
}

// The one place where the room before a growth shows without a failing heap call: a cut-short
// escape ends the loop without the growth that a further byte step would have made.
TEST(RunStep, EndsOnACutShortEscapeWithTheSameGrowthsAsThePlainStep) {
    for (const char* tail : {"%", "%4"}) {
        for (const int plain : {1000, 2030}) {
            for (int length = plain; length <= plain + 30; ++length) {
                const std::string argument = std::string(static_cast<size_t>(length), 'a') + tail;
                ExpectSameAsReference(kDecodeSteps, argument, 0,
                                      std::to_string(length) + " plain bytes and " + tail);
            }
        }
    }
}

}  // namespace
