// The run steps' driver: the contract of a block kernel, the block loop that both methods share,
// and the loop that alternates it with byte steps up to the frame's next growth. It chooses
// between the paths of a run step; each method's block loop chooses its kernels.
#pragma once

#include <algorithm>
#include <cstdint>

#include "sse2_block.h"
#include "url_codec.h"

namespace codec {

// What a block kernel did: the input bytes that it consumed and the output bytes that it
// appended, the byte steps' output for them. A kernel consumes whole bytes and escapes, with one
// exception: DecodeMixedBlock consumes its block's 16 bytes, and passes the digits of an escape
// that runs on into the next block on to it; its block loop adds those digits at the end.
struct BlockStep {
    int32_t consumed;
    int32_t appended;
};

// The blocks that a kernel takes, by a mask that its comment names (a block's, or more).
typedef bool (*BlockTest)(unsigned mask);

// A block kernel's contract, stated once beside it. Fits and the block loops read it.
// - input_read: the input bytes from its start that it reads, or that its caller loads for it.
// - most_output: the most that it appends.
// - store_reach: how far its stores may write past its output. That output is the block's exact
//   output where the kernel's comment says so, and most_output elsewhere.
// - takes: true for the blocks that it takes, among those that are not plain. A block loop hands it
//   no other: RunBlocks hands its path no plain block, and each method's loops keep to that.
struct KernelContract {
    int32_t input_read;
    int32_t most_output;
    int32_t store_reach;
    BlockTest takes;
};

// States a precondition that the callers keep, so that the compiler may rely on it. The builds with
// UndefinedBehaviorSanitizer test it, and stop where it fails.
inline void Assume(bool holds) {
    if (!holds) __builtin_unreachable();
}

// The bytes the output may still grow by before the frame's growth test fires. The frame runs a
// step only while this is above 0, so a step may start at any count from 1 up.
inline int32_t RoomBeforeGrowth(const WorkBuffer* output) {
    return output->capacity - kWorkBufferHeadroom - output->length;
}

// The room that a kernel needs past its output: none while its stores reach no further than the
// headroom, which lies past the room, and the rest of its reach where they do.
constexpr int32_t RoomPastOutput(const KernelContract& kernel) {
    return std::max(kernel.store_reach - kWorkBufferHeadroom, 0);
}

// True when a kernel may run here. input_left input bytes are left, and the output may grow by
// room bytes before the frame's next growth; output is what its store reach counts from,
// most_output unless the kernel's comment says otherwise.
// - The kernel reads only input bytes.
// - Its output fits in the room, so every byte step that it stands for would have run.
// - Its stores end within the block.
constexpr bool Fits(const KernelContract& kernel, int32_t input_left, int32_t room,
                    int32_t output) {
    return input_left >= kernel.input_read && output + RoomPastOutput(kernel) <= room;
}

constexpr bool Fits(const KernelContract& kernel, int32_t input_left, int32_t room) {
    return Fits(kernel, input_left, room, kernel.most_output);
}

// How many such kernels fit here one after another, each consuming input_step input bytes and
// appending at most most_output bytes: the count of k from 0 up for which Fits holds with
// k * input_step less input and k * most_output less room. Inlined first, so that the compiler
// does not copy the contract for a clone of it and keep the kernel's test for no caller.
[[gnu::always_inline]] constexpr int32_t CountThatFit(const KernelContract& kernel,
                                                      int32_t input_left, int32_t room,
                                                      int32_t input_step) {
    if (!Fits(kernel, input_left, room)) return 0;
    const int32_t spare_room = room - kernel.most_output - RoomPastOutput(kernel);
    return 1 +
           std::min((input_left - kernel.input_read) / input_step, spare_room / kernel.most_output);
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
inline bool Fits(const KernelContract& kernel, const BlockAt& at, int32_t output) {
    return Fits(kernel, InputLeft(at), RoomLeft(at), output);
}

inline bool Fits(const KernelContract& kernel, const BlockAt& at) {
    return Fits(kernel, InputLeft(at), RoomLeft(at));
}

// Moves a block loop past what a kernel did.
inline void Advance(BlockAt* at, BlockStep step) {
    at->in += step.consumed;
    at->out += step.appended;
}

// What a block loop did from at to where it stands now, run.
inline BlockStep StepSince(const BlockAt& at, const BlockAt& run) {
    return {static_cast<int32_t>(run.in - at.in), static_cast<int32_t>(run.out - at.out)};
}

// A method's block mask (EscapedByteBits, PercentSignBits): bit i set when byte i needs a change.
typedef unsigned (*BlockBits)(Block block);

// Loads the block where the loop stands, and its mask.
template <BlockBits block_bits>
[[gnu::always_inline]] inline void LoadBlockAt(BlockAt* at) {
    at->bytes = LoadBlock(at->in);
    at->bits = block_bits(at->bytes);
}

// A plain block among the kernels' blocks: stores it with one store, moves past it, and has
// load_next load the block after it. False where the room does not hold it, and then nothing is
// done; false too where no whole block is left after it.
template <typename LoadNext>
[[gnu::always_inline]] inline bool PassPlainBlock(BlockAt* at, LoadNext load_next) {
    if (RoomLeft(*at) < kBlockBytes) return false;
    StoreBlock(at->out, at->bytes);
    Advance(at, {kBlockBytes, kBlockBytes});
    if (InputLeft(*at) < kBlockBytes) return false;
    load_next();
    return true;
}

// PassPlainBlock, with the next block and its mask loaded by LoadBlockAt.
template <BlockBits block_bits>
[[gnu::always_inline]] inline bool PassPlainBlock(BlockAt* at) {
    return PassPlainBlock(at, [at] { LoadBlockAt<block_bits>(at); });
}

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
        StoreBlocksInOrder(out, copied, first, second);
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
        LoadBlockAt<block_bits>(&at);
        // PassPlainBlock's steps, for every plain block in a row. Written out, as a call of it
        // costs encoding 5 to 10 % in how the compiler lays out the registers of the run step.
        while (at.bits == 0) {
            if (RoomLeft(at) < kBlockBytes) break;
            StoreBlock(at.out, at.bytes);
            Advance(&at, {kBlockBytes, kBlockBytes});
            if (InputLeft(at) < kBlockBytes) break;
            LoadBlockAt<block_bits>(&at);
        }
        if (at.bits == 0) break;
    }
    output->length += static_cast<int32_t>(at.out - out);
    return static_cast<int32_t>(at.in - input);
}

// Runs the method over the input for as many byte steps' work as the frame would run without a
// growth, each where the frame's growth and end tests would let it run. Returns false when step
// ended the loop. Each pass takes three paths in turn:
// - a plain stretch: whole blocks with nothing to change (by block_bits), copied two a pass in a
//   loop apart from the kernels, whose registers it need not share;
// - from the block that stopped it, RunBlocks: each block through the kernel that escape_path
//   chooses, while the room and the input hold what that kernel needs;
// - byte steps, up to a block's worth: near a growth or the input's end, or where no kernel takes
//   the block.
// Works on local copies of the position and the buffer, which the output bytes cannot alias.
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
