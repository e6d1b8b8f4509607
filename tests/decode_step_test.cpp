// URLCharDecode's byte step and run step, each run through the method frame on the same cases,
// and the round trip as the handlers make it.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "frame_harness.h"
#include "method_steps.h"
#include "step_cases.h"
#include "url_model.h"

namespace {

std::string Bytes(const char* text, size_t n) { return std::string(text, n); }

struct DecodeCase {
    std::string input;
    std::string output;
};

// Each test runs once for each of the method's steps, named after the step.
class DecodeStep : public ::testing::TestWithParam<NamedStep> {
  protected:
    // The output of the step under test through the frame. StepOutput also checks it after plain
    // bytes, and before them where they cannot complete a cut-short escape at the input's end.
    std::string Decoded(const std::string& input) const {
        const bool plain_after =
            model::Decode(input + kPlainAfter) == model::Decode(input) + kPlainAfter;
        return StepOutput(GetParam().step, input, plain_after);
    }

    void ExpectDecodes(const DecodeCase* begin, const DecodeCase* end) const {
        for (const DecodeCase* c = begin; c != end; ++c) {
            EXPECT_EQ(Decoded(c->input), c->output) << c->input;
        }
    }
};

TEST_P(DecodeStep, GivesTheBytesOfTheWorkedEscapes) {
    const DecodeCase cases[] = {
        {"%41", "A"},    {"%4a", "J"},    {"%4A", "J"},    {"%e9", "\xE9"},
        {"%E9", "\xE9"}, {"%ff", "\xFF"}, {"%FF", "\xFF"}, {"%00", Bytes("\0", 1)},
        {"%25", "%"},    {"%zz", "S"},    {"%G1", "\x01"}, {"%g1", "\x01"},
        {"%1G", " "},    {"%/:", "\xD3"}, {"% 1", "\x01"}, {"%%%", "U"},
    };
    ExpectDecodes(std::begin(cases), std::end(cases));
}

TEST_P(DecodeStep, CopiesPlainBytesAndCutShortEscapesUnchanged) {
    const DecodeCase cases[] = {
        {"", ""},
        {"abc", "abc"},
        {"a+b", "a+b"},
        {"x%41", "xA"},
        {"%2b", "+"},
        {"%2B", "+"},
        {"%", "%"},
        {"ab%", "ab%"},
        {"%4", "%4"},
        {"ab%4", "ab%4"},
        {"%a", "%a"},
        {"%%", "%%"},
        {"%%41", "T1"},
        {"%2541", "%41"},
        {"%252", "%2"},
        {"a%00b", Bytes("a\0b", 3)},
        {Bytes("a\0b", 3), Bytes("a\0b", 3)},
    };
    ExpectDecodes(std::begin(cases), std::end(cases));
}

TEST_P(DecodeStep, GivesEveryOneByteArgumentButThePercentSignItself) {
    for (int b = 0; b < 256; ++b) {
        const std::string input(1, static_cast<char>(b));
        EXPECT_EQ(Decoded(input), input) << "byte " << b;
    }
}

TEST_P(DecodeStep, DecodesAllEscapePairsLikeTheModel) {
    for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            const std::string input = {'%', static_cast<char>(first), static_cast<char>(second)};
            ASSERT_EQ(Decoded(input), model::Decode(input)) << first << " " << second;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothSteps, DecodeStep, ::testing::ValuesIn(BothSteps(kDecodeSteps)),
                         ::testing::PrintToStringParamName());

TEST(RoundTrip, DecodingTheEncodingGivesBackEveryArgument) {
    for (int b = 0; b < 256; ++b) {
        const std::string input(1, static_cast<char>(b));
        EXPECT_EQ(Decode(Encode(input)), input) << "byte " << b;
    }
    std::mt19937 random(7);
    for (int length : {2, 17, 1018, 1019, 2043, 5000, 70000}) {
        std::string input(static_cast<size_t>(length), '\0');
        for (char& c : input) c = static_cast<char>(random());
        EXPECT_EQ(Decode(Encode(input)), input) << length;
    }
}

}  // namespace
