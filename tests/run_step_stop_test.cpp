// One call of each run step against its byte steps up to the frame's next growth. The call must
// leave the same result, position, output length and bytes, with every room from one byte to ten
// blocks and from every lane of a block, on arguments that take each path of the run steps.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "escape_premise.h"
#include "frame_harness.h"
#include "guarded_bytes.h"
#include "method_steps.h"
#include "step_stop.h"
#include "url_model.h"
#include "utf8_text.h"

namespace {

// Ten blocks of 16 bytes: room for each path to start, stop and start again before the growth.
constexpr int32_t kMostRoom = 160;
// Start positions that put the first byte in every lane of a block.
constexpr int32_t kLanes = 16;
// Long enough that no path reaches the end with the most room, decoding included.
constexpr size_t kLongArgument = 3 * kMostRoom + 2 * kLanes;

// head, then count bytes of filler.
std::string Padded(const std::string& head, size_t count, char filler) {
    std::string text = head;
    text.append(count, filler);
    return text;
}

struct StopCase {
    std::string name;
    const MethodSteps* steps;
    std::string argument;
    // For an encoding case chosen for its escaped bytes: the bytes that its argument repeats, and
    // how many of them encoding escapes.
    std::string unit = {};
    std::optional<size_t> unit_escaped = {};
};

// An encoding case whose argument repeats unit up to length bytes, chosen for the escaped bytes
// of unit: escaped of them.
StopCase Repeating(const std::string& name, const std::string& unit, size_t escaped,
                   size_t length) {
    return {name, &kEncodeSteps, Fill(unit, length), unit, escaped};
}

// Arguments for each path: plain stretches, which CopyPlainStretch copies two blocks a pass and
// then one; the plain blocks that a block loop stores between kernels; each kernel of both
// methods; escapes that a block boundary cuts; and ends of the input, with and without a cut-short
// escape, that the larger rooms reach.
std::vector<StopCase> StopCases() {
    const std::string plain = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._";
    const std::string utf8 = sample::Utf8Sentences(kLongArgument, 9);
    std::vector<StopCase> cases = {
        Repeating("plain text", plain, 0, kLongArgument),
        Repeating("plain text that ends within the room", plain, 0, 100),
        Repeating("an escaped byte every 64 bytes", Padded(" ", 63, 'a'), 1, kLongArgument),
        Repeating("an escaped byte every 20 bytes", Padded(" ", 19, 'a'), 1, kLongArgument),
        Repeating("sparse escaped bytes", "abc d/ef", 2, kLongArgument),
        Repeating("sparse escaped bytes that end within the room", "abc d/ef", 2, 40),
        Repeating("escaped bytes only", "\xE9", 1, kLongArgument),
        // 24 escaped bytes, then 24 plain ones.
        Repeating("stretches of escaped bytes among plain bytes",
                  Padded(std::string(24, '\xE9'), 24, 'a'), 24, kLongArgument),
        Repeating("40 escaped bytes in a row", "\xE9", 1, 40),
        Repeating("escaped bytes two in three", "\xE9\xE9z", 2, kLongArgument),
        {"UTF-8 text", &kEncodeSteps, utf8},
        {"plain text", &kDecodeSteps, Fill(plain, kLongArgument)},
        {"plain text that ends with a cut-short escape", &kDecodeSteps, Fill(plain, 90) + "%4"},
        {"plain text that ends with a percent sign", &kDecodeSteps, Fill(plain, 90) + "%"},
        {"an escape every 64 bytes", &kDecodeSteps, Fill(Padded("%41", 61, 'a'), kLongArgument)},
        {"escapes a plain byte apart", &kDecodeSteps, Fill("%C3a", kLongArgument)},
        {"escapes two plain bytes apart", &kDecodeSteps, Fill("%e9bc", kLongArgument)},
        {"escapes only", &kDecodeSteps, Fill("%C3", kLongArgument)},
        {"60 escapes in a row", &kDecodeSteps, Repeat("%C3", 60)},
        {"chains of twelve escapes among plain bytes", &kDecodeSteps,
         Fill(Padded(Repeat("%E9", 12), 30, 'a'), kLongArgument)},
        {"percent signs among the digits", &kDecodeSteps, Fill("%%41a", kLongArgument)},
        {"escapes that end with a cut-short one", &kDecodeSteps, Repeat("%41", 40) + "%4"},
        {"encoded UTF-8 text", &kDecodeSteps, model::Encode(utf8).substr(0, kLongArgument)},
    };
    // One block of plain bytes, so that the change lands in every lane of a block. Then the change,
    // and plain bytes to the end: 31 bytes, one block and a bit, or 80 bytes, several blocks. So
    // the input ends a little after a kernel's block, or after plain blocks that follow it.
    for (const size_t tail : {31, 80}) {
        const std::string before_the_end = std::to_string(tail) + " bytes before the end";
        const std::string escaped_byte = Padded(Fill(plain, kLanes) + " ", tail, 'a');
        cases.push_back(
            Repeating("an escaped byte " + before_the_end, escaped_byte, 1, escaped_byte.size()));
        cases.push_back({"an escape " + before_the_end, &kDecodeSteps,
                         Padded(Fill(plain, kLanes) + "%41", tail, 'a')});
    }
    return cases;
}

// Names the call that a message is about.
std::string Where(const StopCase& c, int32_t position, int32_t room) {
    return c.name + ", from position " + std::to_string(position) + " with a room of " +
           std::to_string(room) + ": ";
}

// How c's run step first stops elsewhere than its byte steps, from each lane with each room;
// empty when it never does.
std::string FirstStopMismatch(const StopCase& c, GuardedBytes* buffer) {
    GuardedBytes argument = MakeGuardedBytes(c.argument);
    std::string mismatch;
    for (int32_t position = 0; position < kLanes && mismatch.empty(); ++position) {
        for (int32_t room = 1; room <= kMostRoom && mismatch.empty(); ++room) {
            mismatch = CompareStops(*c.steps, argument, position, room, buffer);
            if (!mismatch.empty()) mismatch.insert(0, Where(c, position, room));
        }
    }
    FreeGuardedBytes(&argument);
    return mismatch;
}

TEST(RunStep, StopsWhereItsByteStepsStopBeforeTheGrowthWithEveryRoomUpToTenBlocks) {
    GuardedBytes buffer = MakeGuardedBuffer();
    for (const StopCase& c : StopCases()) {
        ExpectEscapedBytes(c.name, "the bytes it repeats", c.unit, c.unit_escaped);
        EXPECT_EQ(FirstStopMismatch(c, &buffer), "");
    }
    FreeGuardedBytes(&buffer);
}

}  // namespace
