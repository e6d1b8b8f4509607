// What the step tables share: a case's output from one step, which must stay the same when the
// case sits among plain bytes, where the run steps work in 16-byte blocks.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "frame_harness.h"

// middle with before ahead of it and after behind it.
inline std::string Among(const std::string& before, const std::string& middle,
                         const std::string& after) {
    std::string text = before;
    text += middle;
    text += after;
    return text;
}

// The plain bytes that may follow a case: two blocks of a byte that both methods copy.
inline const std::string kPlainAfter(32, 'a');

// The output of step for input, run through the frame. On the way it checks that the input
// gives the same output after 16 to 31 plain bytes, which put its first byte in each lane of a
// block, and, with plain_after, before kPlainAfter.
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
