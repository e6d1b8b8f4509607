// The handlers' run steps against the reference, the byte steps. Each run step must give the same
// result bytes and make the same heap calls, with the same sizes, on random arguments and UTF-8
// text of every length, on each block case in every lane, and where a stretch ends near a growth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "../codec/encode_kernels.h"
#include "escape_premise.h"
#include "frame_harness.h"
#include "guarded_bytes.h"
#include "method_steps.h"
#include "observed_frame.h"
#include "url_model.h"
#include "utf8_text.h"

namespace {

constexpr int kLongestRandomArgument = 10 * 1024;

// Compares the two steps of a method on one argument, with the fail_at-th heap call failing
// (0: none); returns how many allocations and resizes the reference made.
int ExpectSameAsReference(const MethodSteps& steps, const std::string& argument, int fail_at,
                          const std::string& label) {
    const StepComparison comparison = CompareSteps(steps, argument, fail_at);
    EXPECT_EQ(comparison.mismatch, "") << label;
    return comparison.heap_calls;
}

// The pools of random bytes. They give plain text, text with about one byte in ten to escape, any
// byte, and mostly percent signs and hex digits, so that escapes crowd and get cut short. The
// last two give stretches of bytes to escape, and chains of whole escapes, with a plain byte now
// and then.
const std::string kRandomPools[] = {
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._",
    "abcdefghijklmnopqrstuvwxyz0123456789-._/?=&:% ",
    "",
    "%%%%%4aF0z",
    "\x80\xA9\xD0\xE3 /?~%%%%%%%%%%%%%%%.",
    "%%%%%%%%%%%%%%%%%%.",
};

// Random bytes from one of the six pools, chosen by length.
std::string RandomArgument(int length, std::mt19937* random) {
    const std::string& pool = kRandomPools[length % 6];
    std::string text(static_cast<size_t>(length), '\0');
    for (char& c : text) {
        const uint32_t draw = (*random)();
        c = static_cast<char>(pool.empty() ? draw & 0xFF : pool[draw % pool.size()]);
    }
    // From the last pool, each percent sign starts a whole escape of two hex digits.
    if (length % 6 == 5) {
        for (size_t i = 0; i + 2 < text.size(); ++i) {
            if (text[i] != '%') continue;
            text[i + 1] = "0123456789ABCDEFabcdef"[(*random)() % 22];
            text[i + 2] = "0123456789ABCDEFabcdef"[(*random)() % 22];
            i += 2;
        }
    }
    return text;
}

TEST(RunStep, MatchesTheByteStepOnRandomArgumentsOfEveryLengthUpToTenKilobytes) {
    // The plain pool holds no byte to escape; the pool of bytes to escape holds one plain byte.
    ExpectEscapedBytes("random plain text", "its pool", kRandomPools[0], 0);
    ExpectEscapedBytes("random stretches of bytes to escape", "its pool", kRandomPools[4],
                       kRandomPools[4].size() - 1);
    std::mt19937 random(20261222);
    for (int length = 0; length <= kLongestRandomArgument; ++length) {
        const std::string argument = RandomArgument(length, &random);
        const std::string label = "random argument of length " + std::to_string(length);
        ExpectSameAsReference(kEncodeSteps, argument, 0, label);
        ExpectSameAsReference(kDecodeSteps, argument, 0, label);
        if (HasFailure()) return;
    }
}

TEST(RunStep, MatchesTheByteStepOnUtf8TextAndItsEncodingOfEveryLengthUpToEightKilobytes) {
    const std::string text = sample::Utf8Sentences(8192, 14);
    const std::string encoded = model::Encode(text);
    for (size_t length = 0; length <= text.size(); ++length) {
        const std::string label = "UTF-8 text of length " + std::to_string(length);
        ExpectSameAsReference(kEncodeSteps, text.substr(0, length), 0, label);
        ExpectSameAsReference(kDecodeSteps, encoded.substr(0, length), 0, label + ", encoded");
        if (HasFailure()) return;
    }
}

// A block case: bytes that a run step takes in a block, or hands to its byte step.
struct BlockCase {
    std::string name;
    const MethodSteps* steps;
    std::string background;  // the bytes around the case, repeated
    std::string middle;
    // For an encoding case chosen for its escaped bytes, how many of them the background and the
    // middle hold. The background is plain or escaped throughout.
    std::optional<size_t> background_escaped = {};
    std::optional<size_t> middle_escaped = {};
};

// Six escaped bytes are the most that the sparse kernel takes, so the cases of six and seven lie
// at its limit and past it.
static_assert(codec::kSparseEscapes == 6,
              "the block cases \"six escaped bytes apart\" and \"seven escaped bytes apart\" "
              "lie at and past the sparse kernel's limit");

// The cases that each block path of the run steps meets: escapes among plain bytes, stretches of
// every length with a plain byte before or after, percent signs among an escape's digits, and
// escapes that a block boundary cuts.
std::vector<BlockCase> BlockCases() {
    const std::string a = "a";
    const std::string escapes = Repeat("%E9", 20);
    const std::string utf8 = sample::Utf8Sentences(200, 3);
    std::vector<BlockCase> cases = {
        {"one escaped byte", &kEncodeSteps, a, " ", 0, 1},
        {"two escaped bytes in a row", &kEncodeSteps, a, " /", 0, 2},
        {"six escaped bytes apart", &kEncodeSteps, a, " a/a?a=a&a:", 0, 6},
        {"seven escaped bytes apart", &kEncodeSteps, a, " a/a?a=a&a:a~", 0, 7},
        {"a plain byte among escaped ones", &kEncodeSteps, "\xE9", "a", 1, 0},
        {"three plain bytes among escaped ones", &kEncodeSteps, "\xE9", "a.b", 1, 0},
        {"UTF-8 text", &kEncodeSteps, a, utf8},
        {"one escape", &kDecodeSteps, a, "%41"},
        {"one escape with lower-case digits", &kDecodeSteps, a, "%e9"},
        {"two escapes in a row", &kDecodeSteps, a, "%41%42"},
        {"three escapes in a row", &kDecodeSteps, a, "%41%42%43"},
        {"a percent sign as the first digit", &kDecodeSteps, a, "%%41"},
        {"a percent sign as the second digit", &kDecodeSteps, a, "%4%1"},
        {"percent signs only", &kDecodeSteps, a, "%%%%%%%%%%%%%%%%%%%%%%%%%"},
        {"a plain byte among escapes", &kDecodeSteps, "%E9", "a"},
        {"a percent sign among escapes", &kDecodeSteps, "%E9", "%"},
        {"a cut-short escape among escapes", &kDecodeSteps, "%E9", "%4a"},
        {"encoded UTF-8 text", &kDecodeSteps, a, model::Encode(utf8)},
        {"escapes a plain byte apart", &kDecodeSteps, a, Repeat("%C3a", 8)},
        {"escapes two plain bytes apart", &kDecodeSteps, a, Repeat("%e9bc", 6)},
        {"a percent sign right after spaced escapes", &kDecodeSteps, a, "%41a%42b%43%%44c"},
        {"five escapes in a row among plain bytes", &kDecodeSteps, a, "b" + Repeat("%41", 5) + "c"},
        {"encoded bytes of every kind", &kDecodeSteps, a, model::Encode(model::kEveryByteValue)},
    };
    // Stretches of escaped bytes up to two blocks and a bit past. Chains of escapes up to two
    // passes of DecodeChainBlock, 32 escapes each, and a bit past.
    for (int length = 1; length <= 2 * 32 + 2; ++length) {
        const std::string n = std::to_string(length);
        if (length <= 2 * 16 + 2) {
            cases.push_back({"a stretch of " + n + " escaped bytes", &kEncodeSteps, a,
                             std::string(static_cast<size_t>(length), '\xE9'), 0,
                             static_cast<size_t>(length)});
        }
        cases.push_back({"a chain of " + n + " escapes", &kDecodeSteps, a, Repeat("%C3", length)});
    }
    return cases;
}

TEST(RunStep, MatchesTheByteStepAtEachGrowthAlsoWhenAnyHeapCallFails) {
    const struct {
        const char* name;
        std::string argument;
        // For a case chosen for the bytes that encoding copies, the bytes that it escapes.
        std::optional<size_t> escaped = {};
    } cases[] = {
        {"1018 copied bytes", std::string(1018, 'a'), 0},
        {"1019 copied bytes", std::string(1019, 'a'), 0},
        {"2043 copied bytes", std::string(2043, 'a'), 0},
        {"339 spaces", std::string(339, ' ')},
        {"340 spaces", std::string(340, ' ')},
        {"1018 plain bytes and a final %", std::string(1018, 'a') + "%", 1},
        {"1017 plain bytes and a final %4", std::string(1017, 'a') + "%4", 1},
        {"1019 plain bytes and a final %", std::string(1019, 'a') + "%", 1},
        {"%41 1018 times", Repeat("%41", 1018)},
        {"%41 1019 times", Repeat("%41", 1019)},
        {"%41 2043 times and a final %", Repeat("%41", 2043) + "%"},
        {"340 spaces after 16 plain bytes", std::string(16, 'a') + std::string(340, ' ')},
    };
    for (const auto& c : cases) {
        ExpectEscapedBytes(c.name, "its argument", c.argument, c.escaped);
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

TEST(RunStep, MatchesTheByteStepWithEachBlockCaseInEveryLaneAndAcrossABlockBoundary) {
    for (const BlockCase& c : BlockCases()) {
        ExpectEscapedBytes(c.name, "its background", c.background, c.background_escaped);
        ExpectEscapedBytes(c.name, "its middle", c.middle, c.middle_escaped);
        // The offsets start at 64, so that whole blocks come before the case. There are 48 of
        // them, so that the case starts in every lane of a block and of a three-byte escape.
        for (size_t offset = 64; offset < 64 + 48; ++offset) {
            const std::string before = Fill(c.background, offset);
            const std::string label = c.name + " after " + std::to_string(offset) + " bytes";
            ExpectSameAsReference(*c.steps, before + c.middle + Fill(c.background, 80), 0, label);
            ExpectSameAsReference(*c.steps, before + c.middle, 0, label + " at the end");
        }
        if (HasFailure()) return;
    }
}

// Takes each block path of both methods with its last block flush against the argument's end.
// ObserveFrame puts that end right before an inaccessible page, so a read one byte past it faults
// in every build.
TEST(RunStep, ReadsNothingPastTheArgumentOnAnyBlockPathEndingFlushAgainstIt) {
    std::vector<std::pair<std::string, const MethodSteps*>> endings = {
        {std::string(64, 'a'), &kEncodeSteps},
        {Repeat("abc d", 13), &kEncodeSteps},
        {std::string(48, '\xE9'), &kEncodeSteps},
        {Repeat(std::string(7, '\xE9') + "abcdefghi", 4), &kEncodeSteps},
        {Repeat("\xE9"
                "a\xE9\xE9"
                "b",
                13),
         &kEncodeSteps},
        {sample::Utf8Sentences(64, 5), &kEncodeSteps},
        {std::string(64, 'a'), &kDecodeSteps},
        {Repeat("%41abcde", 8), &kDecodeSteps},
        {Repeat("%41a", 16), &kDecodeSteps},
        {Repeat("%%41", 12), &kDecodeSteps},
        {Repeat("%41", 20) + "%4", &kDecodeSteps},
        {Repeat("%41", 20) + "%", &kDecodeSteps},
        {model::Encode(sample::Utf8Sentences(64, 5)), &kDecodeSteps},
    };
    // Chains of every length, ending with the last escape, a plain byte after it, or a cut-short
    // escape: so some chain ends at every distance from its start.
    for (int escapes = 1; escapes <= 2 * 32 + 16; ++escapes) {
        for (const char* tail : {"", "a", "%4"}) {
            endings.emplace_back(Repeat("%E9", escapes) + tail, &kDecodeSteps);
        }
    }
    for (const auto& [ending, steps] : endings) {
        for (size_t lead = 0; lead < 16; ++lead) {
            ExpectSameAsReference(
                *steps, std::string(lead, 'a') + ending, 0,
                ending.substr(0, 24) + "... after " + std::to_string(lead) + " plain bytes");
        }
        if (HasFailure()) return;
    }
}

// A stretch of escaped bytes or of escapes, whose output ends anywhere from 70 bytes before the
// first growth to 70 bytes after it. The test checks each argument once without a failure and
// once with the growth failing.
TEST(RunStep, MatchesTheByteStepWhereAStretchOfEscapesEndsAroundAGrowth) {
    const struct {
        const char* name;
        const MethodSteps* steps;
        std::string stretch;
        int output_bytes;  // of the stretch
    } cases[] = {
        {"escaped bytes", &kEncodeSteps, std::string(40, '\xE9'), 120},
        {"escapes", &kDecodeSteps, Repeat("%E9", 80), 80},
        {"escaped bytes among plain ones", &kEncodeSteps, Repeat("a b", 30), 150},
        {"mostly escaped bytes", &kEncodeSteps,
         Repeat("\xE9\xE9"
                "a",
                30),
         210},
        {"escapes a plain byte apart", &kDecodeSteps, Repeat("%E9a", 30), 60},
        {"escapes among plain bytes", &kDecodeSteps, Repeat("%E9abcde", 20), 120},
    };
    const int growth_at = kWorkBufferInitialCapacity - kWorkBufferHeadroom;
    for (const auto& c : cases) {
        // An encoded stretch's output holds two bytes more than the stretch for each escaped byte.
        if (c.steps == &kEncodeSteps) {
            ExpectEscapedBytes(c.name, "its stretch", c.stretch,
                               (static_cast<size_t>(c.output_bytes) - c.stretch.size()) / 2);
        }
        for (int end = growth_at - 70; end <= growth_at + 70; ++end) {
            const std::string argument =
                std::string(static_cast<size_t>(end - c.output_bytes), 'a') + c.stretch +
                std::string(40, 'a');
            const std::string label =
                std::string(c.name) + " ending at output byte " + std::to_string(end);
            ExpectSameAsReference(*c.steps, argument, 0, label);
            ExpectSameAsReference(*c.steps, argument, 2, label + ", the growth failing");
        }
        if (HasFailure()) return;
    }
}

// A cut-short escape ends the loop, so the growth that a further byte step would have made never
// comes. It is the one place where the room before a growth shows without a failing heap call.
TEST(RunStep, EndsOnACutShortEscapeWithTheSameGrowthsAsTheByteStep) {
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
