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

// The output of step for input, run through the frame. On the way it checks that the input
// gives the same output after 16 to 31 plain bytes, which put its first byte in each lane of a
// block, and, with plain_after, before 32 more; a plain byte is one both methods copy.
inline std::string StepOutput(ByteStep step, const std::string& input, bool plain_after) {
    std::string output = RunFrame(step, input).bytes;
    const std::string after(plain_after ? 32 : 0, 'a');
    for (size_t lead = 16; lead < 32; ++lead) {
        const std::string before(lead, 'a');
        EXPECT_EQ(RunFrame(step, Among(before, input, after)).bytes, Among(before, output, after))
            << "after " << lead << " plain bytes" << (plain_after ? " and before 32" : "");
    }
    return output;
}
