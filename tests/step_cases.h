// What the step tests share: one step's output for a case. The output must stay the same when
// plain bytes surround the case, since there the run steps work in 16-byte blocks.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "frame_harness.h"

// before, then middle, then after.
inline std::string Among(const std::string& before, const std::string& middle,
                         const std::string& after) {
    std::string text = before;
    text += middle;
    text += after;
    return text;
}

// The plain bytes that may follow a case: two blocks of a byte that both methods copy.
inline const std::string kPlainAfter(32, 'a');

// Returns the output of step for input through the frame. It also checks that input gives the
// same output after 16 to 31 plain bytes, which put its first byte in each lane of a block. With
// plain_after, it checks the same before kPlainAfter too.
inline std::string StepOutput(MethodStep step, const std::string& input, bool plain_after) {
    std::string output = RunFrame(step, input).bytes;
    const std::string after = plain_after ? kPlainAfter : std::string();
    for (size_t lead = 16; lead < 32; ++lead) {
        const std::string before(lead, 'a');
        EXPECT_EQ(RunFrame(step, Among(before, input, after)).bytes, Among(before, output, after))
            << "after " << lead << " plain bytes" << (plain_after ? " and before 32" : "");
    }
    return output;
}
