// The run steps' driver: the contract record of a block kernel, the plain stretch, and the loop
// that calls a method's block loop and byte steps up to the frame's next growth. docs/design.md
// follows one call from the handler to a kernel's store.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "codec_trace.h"
#include "sse2_block.h"
#include "url_codec.h"

namespace codec {

// What a kernel did: the input bytes that it consumed and the output bytes that it appended.
struct Progress {
    int32_t consumed;
    int32_t appended;
};

// A block kernel's contract, stated once beside the kernel.
// - input_read: how many input bytes, counted from the kernel's start, it reads.
// - most_output: the most bytes that it appends.
// - store_reach: how many bytes its stores may write past an end point. For most kernels, the
//   end point lies most_output bytes past the kernel's start. For a kernel whose comment says
//   that Fits is given the size of the block's exact output, it lies where that output ends.
struct KernelContract {
    int32_t input_read;
    int32_t most_output;
    int32_t store_reach;
};

// How many bytes the output may still grow by before the frame's growth test fires. The frame
// calls a step only while this is above 0.
inline int32_t RoomBeforeGrowth(const WorkBuffer* output) {
    return output->capacity - kWorkBufferHeadroom - output->length;
}

// The room that a kernel needs past its output. The headroom lies past the room, so a store
// that reaches no further than the headroom needs none.
constexpr int32_t RoomPastOutput(const KernelContract& kernel) {
    return std::max(kernel.store_reach - kWorkBufferHeadroom, 0);
}

// True when a kernel may be called with input_left input bytes left and room bytes of room
// before the growth. output_bytes is how many output bytes lie before store_reach's end point:
// most_output, or the size of the block's exact output where the kernel's comment says so.
// Then the kernel reads only input bytes, its stores stay within the buffer, and, before the
// growth, the frame would have called every byte step that the kernel stands for.
constexpr bool Fits(const KernelContract& kernel, int32_t input_left, int32_t room,
                    int32_t output_bytes) {
    return input_left >= kernel.input_read && output_bytes + RoomPastOutput(kernel) <= room;
}

constexpr bool Fits(const KernelContract& kernel, int32_t input_left, int32_t room) {
    return Fits(kernel, input_left, room, kernel.most_output);
}

// How many blocks fit one after another, each consuming kBlockBytes input bytes and appending
// at most most_output. It returns the largest k for which the k-th block fits after k - 1
// blocks have each consumed kBlockBytes and appended most_output.
constexpr int32_t BlocksThatFit(const KernelContract& kernel, int32_t input_left, int32_t room) {
    if (!Fits(kernel, input_left, room)) return 0;
    const int32_t spare_room = room - kernel.most_output - RoomPastOutput(kernel);
    return 1 + std::min((input_left - kernel.input_read) / kBlockBytes,
                        spare_room / kernel.most_output);
}

// A method's block mask (EscapedByteBits, PercentSignBits): bit i is set when byte i of the
// block is not copied as it is.
typedef unsigned (*BlockBits)(Block block);

// A method's block loop. It works in blocks through the input_left bytes that start at in,
// writes their output at out within room bytes, and returns what it did. It stops where the
// input or the room holds no block that a kernel can take.
typedef Progress (*BlockLoop)(const unsigned char* in, int32_t input_left, unsigned char* out,
                              int32_t room);

// Copies whole plain blocks (block_bits 0) from in to out while limit bytes hold them, and
// returns how many bytes it copied. It stops at the first block that is not plain.
// Each iteration of its loop copies two blocks, and it stores each block before it tests it.
// That is safe: a block that is not plain still lies within limit, and the block loop writes
// over its bytes next.
// It speeds up plain text because its loop has one index and no other work, whereas the block
// loops choose a kernel for each block. It is inlined, since as a call of its own it made
// encoding binary data slower. docs/design.md gives the figures.
template <BlockBits block_bits>
[[gnu::always_inline]] inline int32_t CopyPlainStretch(const unsigned char* in, unsigned char* out,
                                                       int32_t limit) {
    int32_t copied = 0;
    for (; copied + 2 * kBlockBytes <= limit; copied += 2 * kBlockBytes) {
        const Block first = LoadBlock(in + copied);
        const Block second = LoadBlock(in + copied + kBlockBytes);
        StoreBlocksInOrder(out, copied, first, second);
        const unsigned first_bits = block_bits(first);
        // Kept out of the loop's way, so that the loop goes straight through plain text.
        if ((first_bits | block_bits(second)) != 0) [[unlikely]] {
            return first_bits != 0 ? copied : copied + kBlockBytes;
        }
    }
    if (copied + kBlockBytes <= limit) {
        const Block block = LoadBlock(in + copied);
        StoreBlock(out + copied, block);
        if (block_bits(block) == 0) copied += kBlockBytes;
    }
    return copied;
}

// A run step: the work of as many byte steps as the frame would call before its next growth.
// It returns false where a byte step ended the frame's loop. The map of its loops counts only
// the loops whose trip count the text decides:
// 1. This loop. Each iteration calls the three parts below, and the loop ends when the room
//    before the growth or the input is used up, or a byte step ends the frame's loop.
// 2. In each iteration, in turn:
//    - CopyPlainStretch, a loop of plain blocks, which speeds up plain text;
//    - block_loop, the method's one loop of blocks, which calls a kernel for each block;
//    - byte_step, up to a block's worth, where no block fits: near the growth, at the end of
//      the input, or where no kernel fits the block.
// 3. A kernel's own loop: over a sparse block's escaped bytes past its fixed slots, over a
//    bytewise block's tokens, or over a chain's passes.
// It copies the position and the buffer's fields into locals. A store through an unsigned char
// pointer may change any memory, so the compiler would reload *position and *output after each
// of the kernels' stores. It need not reload a local.
template <MethodStep byte_step, BlockBits block_bits, BlockLoop block_loop>
bool RunStep(const unsigned char* input, int32_t input_length, int32_t* position,
             WorkBuffer* output) {
    int32_t at = *position;
    WorkBuffer buffer = *output;
    bool goes_on = true;
    while (goes_on && at < input_length && RoomBeforeGrowth(&buffer) > 0) {
        const int32_t copied =
            CopyPlainStretch<block_bits>(input + at, buffer.block + buffer.length,
                                         std::min(input_length - at, RoomBeforeGrowth(&buffer)));
        CODEC_TRACE("CopyPlainStretch", input + at, copied, copied);
        at += copied;
        buffer.length += copied;
        const Progress blocks = block_loop(input + at, input_length - at,
                                           buffer.block + buffer.length, RoomBeforeGrowth(&buffer));
        at += blocks.consumed;
        buffer.length += blocks.appended;
        const int32_t stepped_end =
            input_length - at < kBlockBytes ? input_length : at + kBlockBytes;
        while (goes_on && at < stepped_end && RoomBeforeGrowth(&buffer) > 0) {
            [[maybe_unused]] const int32_t step_at = at, step_length = buffer.length;
            goes_on = byte_step(input, input_length, &at, &buffer);
            CODEC_TRACE("byte step", input + step_at, at - step_at, buffer.length - step_length);
        }
    }
    *position = at;
    output->length = buffer.length;
    return goes_on;
}

}  // namespace codec
