// URLCharEncode's byte step and run step, each run through the method frame on the same cases.
#include <gtest/gtest.h>

#include <string>

#include "method_steps.h"
#include "step_cases.h"
#include "url_model.h"

namespace {

std::string Byte(int b) { return std::string(1, static_cast<char>(b)); }

// Each test runs once for each of the method's steps, named after the step.
class EncodeStep : public ::testing::TestWithParam<NamedStep> {
  protected:
    // The output of the step under test through the frame. StepOutput also checks it among plain
    // bytes.
    std::string Encoded(const std::string& input) const {
        return StepOutput(GetParam().step, input, true);
    }
};

TEST_P(EncodeStep, CopiesTheSeventyThreeUnreservedBytesAndEscapesEveryOther) {
    ASSERT_EQ(model::kUnreserved.size(), 73u);
    for (int b = 0; b < 256; ++b) {
        const std::string expected = model::IsUnreserved(static_cast<unsigned char>(b))
                                         ? Byte(b)
                                         : model::Escape(static_cast<unsigned char>(b));
        EXPECT_EQ(Encoded(Byte(b)), expected) << "byte " << b;
    }
}

TEST_P(EncodeStep, WritesUpperCaseEscapesAndKeepsPlusAndApostrophe) {
    const struct {
        std::string input;
        std::string output;
    } cases[] = {
        {"\n", "%0A"},
        {" ", "%20"},
        {"%", "%25"},
        {"~", "%7E"},
        {"\xE9", "%E9"},
        {"+", "+"},
        {"'", "'"},
        {std::string("a\0b", 3), "a%00b"},
        {"a b&c=d/e?f", "a%20b%26c%3Dd%2Fe%3Ff"},
        {"\xC3\xA9", "%C3%A9"},
    };
    for (const auto& c : cases) EXPECT_EQ(Encoded(c.input), c.output) << c.input;
}

TEST_P(EncodeStep, EncodesAllByteValuesInAscendingOrderToSixHundredTwentyTwoBytes) {
    const std::string encoded = Encoded(model::kEveryByteValue);
    EXPECT_EQ(encoded.size(), 622u);
    EXPECT_EQ(encoded, model::Encode(model::kEveryByteValue));
}

INSTANTIATE_TEST_SUITE_P(BothSteps, EncodeStep, ::testing::ValuesIn(BothSteps(kEncodeSteps)),
                         ::testing::PrintToStringParamName());

}  // namespace
