// What the two run steps share: the driver that runs a method's byte steps up to the frame's next
// growth, the copy of plain blocks, and every SSE2 part of the codec (16-byte loads and stores and
// each method's block mask). The codec's only x86-specific code is in this file.
#pragma once

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cstdint>

#include "url_codec.h"

namespace codec {

constexpr int32_t kBlockBytes = 16;

// kBlockBytes bytes held in one SSE2 register.
using Block = __m128i;

// Loads and stores of a block at any address, aligned or not.
inline Block LoadBlock(const unsigned char* in) {
    return _mm_loadu_si128(reinterpret_cast<const Block*>(in));
}

inline void StoreBlock(unsigned char* out, Block block) {
    _mm_storeu_si128(reinterpret_cast<Block*>(out), block);
}

// Copies the block at in to out.
inline void CopyBlock(unsigned char* out, const unsigned char* in) {
    StoreBlock(out, LoadBlock(in));
}

// Bit i set when byte i of the block is not among the 73 that encoding copies unchanged.
inline unsigned EscapedByteMask(Block block) {
    const auto in_range = [](__m128i bytes, char low, char high) {
        return _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(static_cast<char>(low - 1))),
                             _mm_cmplt_epi8(bytes, _mm_set1_epi8(static_cast<char>(high + 1))));
    };
    const auto equal = [](__m128i bytes, char c) {
        return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c));
    };
    // Bytes from 0x80 up compare as negative, so they fall in no range.
    const __m128i letter = in_range(_mm_or_si128(block, _mm_set1_epi8(0x20)), 'a', 'z');
    const __m128i digit = in_range(block, '0', '9');
    const __m128i mark = in_range(block, '\'', '.');
    const __m128i single =
        _mm_or_si128(_mm_or_si128(equal(block, '!'), equal(block, '$')), equal(block, '_'));
    const __m128i unreserved =
        _mm_or_si128(_mm_or_si128(letter, digit), _mm_or_si128(mark, single));
    return ~static_cast<unsigned>(_mm_movemask_epi8(unreserved)) & 0xFFFFu;
}

// Bit i set when byte i of the block is a percent sign.
inline unsigned PercentSignMask(Block block) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8('%'))));
}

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
        const Block block = LoadBlock(input + copied);
        StoreBlock(out + copied, block);
        const unsigned mask = special_mask(block);
        if (mask != 0) return copied + std::countr_zero(mask);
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
