// The fuzz harnesses' check of a property. A broken property must name the input that broke it,
// cut short where it is long, so that a fault seen in a log can be replayed from it.
#include "../fuzz/fuzz_checks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The bytes 0, 1, 2 and on, count of them.
std::vector<uint8_t> Counting(size_t count) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i);
    return bytes;
}

// The hex of the bytes 0 to 63, as a message shows them.
const std::string kFirst64InHex =
    "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D "
    "1E 1F 20 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F 30 31 32 33 34 35 36 37 38 39 3A 3B "
    "3C 3D 3E 3F ";

TEST(FuzzChecks, DescribeInputGivesEachByteInHexAndCutsALongInputAfterSixtyFourBytes) {
    const struct {
        const char* name;
        std::vector<uint8_t> input;
        std::string description;
    } cases[] = {
        {"empty", {}, "(0 bytes)"},
        {"one byte", {0x00}, "00 (1 byte)"},
        {"short, with letters and the highest byte",
         {'a', '%', 0xFF, 0x0A},
         "61 25 FF 0A (4 bytes)"},
        {"exactly at the cut", Counting(64), kFirst64InHex + "(64 bytes)"},
        {"one byte past the cut", Counting(65), kFirst64InHex + "... (65 bytes)"},
        {"far past the cut", Counting(100000), kFirst64InHex + "... (100000 bytes)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DescribeInput(c.input.data(), c.input.size()), c.description) << c.name;
    }
}

// The fuzzer runs on Linux alone, where it keeps the input of a process that aborts.
#if !defined(_WIN32)
TEST(FuzzChecks, RequireAbortsWithThePropertyAndTheInputWhenThePropertyIsBroken) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const uint8_t input[] = {'a', '%', 0xFF};
    EXPECT_DEATH(Require(false, "a planted property", input, sizeof input),
                 "^fuzz: broken property: a planted property\n"
                 "fuzz: input: 61 25 FF \\(3 bytes\\)\n$");
}
#endif

}  // namespace
