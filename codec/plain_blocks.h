// Copies 16-byte blocks that a method passes through unchanged, for the run steps. Each copied
// byte stands for one byte step that appends it, so a copy never goes past the room before the
// frame's next growth test.
#pragma once

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>

#include "url_codec.h"

namespace codec {

constexpr int32_t kBlockBytes = 16;

// Byte steps that may run before the frame's growth test would fire; at least 1 when the
// frame runs a step.
inline int32_t RoomBeforeGrowth(const WorkBuffer* output) {
    return output->capacity - kWorkBufferHeadroom - output->length;
}

// Copies whole blocks from input to the end of output while both have room and stops at the
// first byte for which special_mask sets a bit (bit i for byte i of the block). Returns the
// count of bytes copied; the bytes stored past that count are beyond the output length.
template <typename SpecialMask>
int32_t CopyPlainBlocks(const unsigned char* input, int32_t input_left, WorkBuffer* output,
                        SpecialMask special_mask) {
    const int32_t limit = std::min(input_left, RoomBeforeGrowth(output));
    unsigned char* out = output->block + output->length;
    int32_t copied = 0;
    while (copied + kBlockBytes <= limit) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(input + copied));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + copied), block);
        const unsigned mask = special_mask(block);
        if (mask != 0) return copied + __builtin_ctz(mask);
        copied += kBlockBytes;
    }
    return copied;
}

// Runs a method's byte steps over whole blocks at once, as many as fit before the frame's next
// growth; returns the count of input bytes consumed and adds what it appends to the length.
typedef int32_t (*BlockRun)(const unsigned char* input, int32_t input_left, WorkBuffer* output);

// Runs step over the input for as many passes as the frame would run it without a growth, each
// pass where the frame's growth and end tests would let it run: plain blocks in one copy, the
// method's block run if it has one, and the next block's worth of bytes one step at a time. Returns
// false when step ended the loop. Works on local copies of the position and the buffer, which the
// output bytes cannot alias.
template <ByteStep step, BlockRun block_run = nullptr, typename SpecialMask>
bool RunStepsUntilGrowth(const unsigned char* input, int32_t input_length, int32_t* position,
                         WorkBuffer* output, SpecialMask special_mask) {
    int32_t at = *position;
    WorkBuffer buffer = *output;
    bool goes_on = true;
    while (goes_on && at < input_length && RoomBeforeGrowth(&buffer) > 0) {
        const int32_t copied =
            CopyPlainBlocks(input + at, input_length - at, &buffer, special_mask);
        at += copied;
        buffer.length += copied;
        if constexpr (block_run != nullptr) at += block_run(input + at, input_length - at, &buffer);
        const int32_t stepped_end =
            input_length - at < kBlockBytes ? input_length : at + kBlockBytes;
        while (goes_on && at < stepped_end && RoomBeforeGrowth(&buffer) > 0) {
            goes_on = step(input, input_length, &at, &buffer);
        }
    }
    *position = at;
    output->length = buffer.length;
    return goes_on;
}

}  // namespace codec
