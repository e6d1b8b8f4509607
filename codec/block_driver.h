// The run steps' driver: the contract of a block kernel, the block loop that both methods share,
// and the loop that alternates it with byte steps up to the frame's next growth. The paths that
// the block loops choose are described at the top of sse2_block.h.
#pragma once

#include <algorithm>
#include <cstdint>

#include "sse2_block.h"
#include "url_codec.h"

namespace codec {

// What a block kernel did: the input bytes it consumed, always whole bytes and escapes as the
// byte step takes them, and the output bytes it appended, the byte step's output for them.
struct BlockStep {
    int32_t consumed;
    int32_t appended;
};

// What a kernel needs, stated beside it: the input bytes from its start that it may read, the most
// output bytes it appends, and how far past the end of its output its stores may write. A kernel
// whose stores end at a fixed place states their reach past output_most, and the block loop tests
// its room for output_most.
struct KernelNeeds {
    int32_t input_read;
    int32_t output_most;
    int32_t store_reach;
};

// The bytes the output may still grow by before the frame's growth test fires: the frame runs a
// step only while this is above 0, so a step may start at any count from 1 up.
inline int32_t RoomBeforeGrowth(const WorkBuffer* output) {
    return output->capacity - kWorkBufferHeadroom - output->length;
}

// True when a kernel with these needs may run where input_left bytes of input are left and the
// output may grow by room bytes before the frame's growth, for an output of output bytes (its
// exact output, or a bound of it): it reads only input bytes, its output fits in the room, so that
// every byte step it stands for would have run, and its stores end within the block, whose last
// kWorkBufferHeadroom bytes lie past the room. The two tests on the room are one: whichever of
// them is the stricter for these needs.
constexpr bool Fits(const KernelNeeds& needs, int32_t input_left, int32_t room, int32_t output) {
    return input_left >= needs.input_read &&
           output + std::max(needs.store_reach - kWorkBufferHeadroom, 0) <= room;
}

// Where a block loop stands: the block there and its mask, the input from there and its end,
// and the output from there and where the room before the frame's growth ends.
struct BlockAt {
    Block bytes;
    unsigned bits;
    const unsigned char* in;
    const unsigned char* input_end;
    unsigned char* out;
    unsigned char* room_end;
};

inline int32_t InputLeft(const BlockAt& at) { return static_cast<int32_t>(at.input_end - at.in); }
inline int32_t RoomLeft(const BlockAt& at) { return static_cast<int32_t>(at.room_end - at.out); }

// Fits where the loop stands.
inline bool Fits(const KernelNeeds& needs, const BlockAt& at, int32_t output) {
    return Fits(needs, InputLeft(at), RoomLeft(at), output);
}

// Moves a block loop past what a kernel did.
inline void Advance(BlockAt* at, BlockStep step) {
    at->in += step.consumed;
    at->out += step.appended;
}

// A method's block mask (EscapedByteBits, PercentSignBits): bit i set when byte i needs a change.
typedef unsigned (*BlockBits)(Block block);

// A method's path for a block that is not plain: what the kernel that it chooses did, or {0, 0}
// when the room or the input left cannot hold what that kernel needs, or no kernel takes the
// block; the byte step then takes the next 16 bytes.
typedef BlockStep (*EscapePath)(const BlockAt& at);

// Copies whole blocks from in to out while they are plain, by block_bits, and limit holds them;
// returns the count copied, and leaves in *stop_bits the mask of the block that stopped it, or 0
// where the limit did. Two blocks a pass, each stored before its mask is known: one that is not
// plain lies within the limit too, and what comes after writes its bytes again.
template <BlockBits block_bits>
[[gnu::always_inline]] inline int32_t CopyPlainStretch(const unsigned char* in, unsigned char* out,
                                                       int32_t limit, unsigned* stop_bits) {
    int32_t copied = 0;
    for (; copied + 2 * kBlockBytes <= limit; copied += 2 * kBlockBytes) {
        const Block first = LoadBlock(in + copied);
        const Block second = LoadBlock(in + copied + kBlockBytes);
        StoreBlock(out + copied, first);
        StoreBlock(out + copied + kBlockBytes, second);
        const unsigned first_bits = block_bits(first);
        const unsigned second_bits = block_bits(second);
        // Out of the loop's way, so that it runs straight on through plain text.
        if ((first_bits | second_bits) != 0) [[unlikely]] {
            *stop_bits = first_bits != 0 ? first_bits : second_bits;
            return first_bits != 0 ? copied : copied + kBlockBytes;
        }
    }
    for (; copied + kBlockBytes <= limit; copied += kBlockBytes) {
        const Block block = LoadBlock(in + copied);
        StoreBlock(out + copied, block);
        const unsigned bits = block_bits(block);
        if (bits != 0) [[unlikely]] {
            *stop_bits = bits;
            return copied;
        }
    }
    *stop_bits = 0;
    return copied;
}

// Works through the input in blocks from the block at input, which is not plain and whose mask
// is first_bits: each block that is not plain through escape_path, and the plain blocks among
// them one store each. Stops where a block does not fit; returns the count of input bytes
// consumed and adds what it appended to the length. Counts in locals, which the output bytes
// cannot alias.
template <BlockBits block_bits, EscapePath escape_path>
int32_t RunBlocks(const unsigned char* input, int32_t input_left, WorkBuffer* output,
                  unsigned first_bits) {
    unsigned char* const out = output->block + output->length;
    BlockAt at = {LoadBlock(input),   first_bits, input,
                  input + input_left, out,        out + RoomBeforeGrowth(output)};
    for (;;) {
        const BlockStep step = escape_path(at);
        if (step.consumed == 0) break;
        Advance(&at, step);
        if (InputLeft(at) < kBlockBytes) break;
        at.bytes = LoadBlock(at.in);
        at.bits = block_bits(at.bytes);
        // A plain block among them goes out with one store; a stretch of them is left to the
        // driver's loop.
        while (at.bits == 0) {
            if (RoomLeft(at) < kBlockBytes) break;
            StoreBlock(at.out, at.bytes);
            Advance(&at, {kBlockBytes, kBlockBytes});
            if (InputLeft(at) < kBlockBytes) break;
            at.bytes = LoadBlock(at.in);
            at.bits = block_bits(at.bytes);
        }
        if (at.bits == 0) break;
    }
    output->length += static_cast<int32_t>(at.out - out);
    return static_cast<int32_t>(at.in - input);
}

// Runs the method over the input for as many byte steps' work as the frame would run without a
// growth, each where the frame's growth and end tests would let it run: a plain stretch, in a
// loop apart from the kernels, whose registers it need not share; then, from the block that
// stopped it, blocks while the room and the input hold them; then up to a block's worth of byte
// steps, and again. Returns false when step ended the loop. Works on local copies of the position
// and the buffer, which the output bytes cannot alias.
template <MethodStep step, BlockBits block_bits, EscapePath escape_path>
bool RunStepsUntilGrowth(const unsigned char* input, int32_t input_length, int32_t* position,
                         WorkBuffer* output) {
    int32_t at = *position;
    WorkBuffer buffer = *output;
    bool goes_on = true;
    while (goes_on && at < input_length && RoomBeforeGrowth(&buffer) > 0) {
        unsigned stop_bits = 0;
        const int32_t copied = CopyPlainStretch<block_bits>(
            input + at, buffer.block + buffer.length,
            std::min(input_length - at, RoomBeforeGrowth(&buffer)), &stop_bits);
        at += copied;
        buffer.length += copied;
        if (stop_bits != 0) {
            at += RunBlocks<block_bits, escape_path>(input + at, input_length - at, &buffer,
                                                     stop_bits);
        }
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
