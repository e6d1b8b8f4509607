// URLCharDecode's steps: the byte step, which turns each escape into its byte and validates
// nothing, and the run step, which decodes whole blocks where the room allows.
#include <bit>

#include "block_driver.h"
#include "decode_kernels.h"
#include "url_codec.h"

namespace {

using codec::BlockStep;
using codec::kBlockBytes;

void Append(WorkBuffer* output, unsigned char b) { output->block[output->length++] = b; }

// The byte step, local so that the run step can inline it; DecodeByteStep is its exported form.
bool DecodeOneStep(const unsigned char* input, int32_t input_length, int32_t* position,
                   WorkBuffer* output) {
    const unsigned char b = input[(*position)++];
    if (b != '%') {
        Append(output, b);
        return true;
    }
    if (*position >= input_length) {
        Append(output, '%');
        return false;
    }
    const unsigned char first = input[(*position)++];
    if (*position >= input_length) {
        Append(output, '%');
        Append(output, first);
        return false;
    }
    const unsigned char second = input[(*position)++];
    Append(output, codec::EscapeByte(first, second));
    return true;
}

// True when the block's first escapes are a run that DecodeDenseBlock takes (OpensEscapeRun), and
// the input and the room hold what it needs from the run's start. The block's own test comes
// first, and the next block's load only where the kernel fits.
static_assert(codec::kDecodeDenseKernel.input_read >= 2 * kBlockBytes,
              "the gate's load of the next block lies within what the run reads");
bool OpensEscapeRunAt(const codec::BlockAt& at) {
    if (!codec::MayOpenEscapeRun(at.bits)) return false;
    const int32_t first = std::countr_zero(at.bits);
    if (!Fits(codec::kDecodeDenseKernel, InputLeft(at) - first, RoomLeft(at) - first)) {
        return false;
    }
    return codec::RunGoesOnInto(at.bits,
                                codec::PercentSignBits(codec::LoadBlock(at.in + kBlockBytes)));
}

// The plain bytes before the run, then its escapes, 32 at a time while they last and the input
// and the room hold the next 32 (OpensEscapeRunAt tested the first 32).
BlockStep DecodeEscapeRuns(const codec::BlockAt& at) {
    const int32_t first = std::countr_zero(at.bits);
    codec::CopyBlock(at.out, at.in);
    codec::BlockAt run = at;
    Advance(&run, {first, first});
    for (;;) {
        const BlockStep escapes = codec::DecodeDenseBlock(run.in, run.out);
        if (escapes.appended < codec::kDecodeDenseKernel.most_output) {
            Advance(&run, escapes);
            break;
        }
        // A whole run. The compiler knows here that it took 96 bytes, so the next run's loads
        // need not wait for the count.
        Advance(&run, escapes);
        if (!Fits(codec::kDecodeDenseKernel, run)) break;
    }
    return StepSince(at, run);
}

// Mixed blocks (IsMixedBlock) from at, 16 input bytes apart, as many as the input and the room
// hold, counted at the start, and a plain block among them in one store. Each passes the digits of
// its last escape that lie in the next block on to it. Stops before a block that is no mixed
// block. Where no digits are carried into a block, it also stops before a second plain block in a
// row, which the driver's plain stretch takes, and before a block that may open a run of escapes.
// Returns what it did, up to the end of the last escape.
BlockStep DecodeMixedBlocks(const codec::BlockAt& at) {
    // The blocks after the first, which the caller found to fit. A plain block among them takes
    // 16 input bytes and 16 of room, as a mixed block may.
    static_assert(codec::kDecodeMixedKernel.most_output == kBlockBytes);
    int32_t blocks =
        codec::CountThatFit(codec::kDecodeMixedKernel, InputLeft(at), RoomLeft(at), kBlockBytes) -
        1;
    codec::BlockAt run = at;
    codec::Block lanes = codec::PercentSignLanes(run.bytes);
    // The next block, its mask and its percent signs' lanes, which the kernel takes.
    const auto load_next = [&run, &lanes]() {
        run.bytes = codec::LoadBlock(run.in);
        lanes = codec::PercentSignLanes(run.bytes);
        run.bits = codec::LaneBits(lanes);
    };
    unsigned carry = 0;
    for (bool first = true;; first = false) {
        if (!first && (!codec::IsMixedBlock(run.bits, carry) ||
                       (carry == 0 && codec::MayOpenEscapeRun(run.bits)))) {
            break;
        }
        Advance(&run, codec::DecodeMixedBlock(run.bytes, lanes, run.bits,
                                              codec::EscapeBytesAt(run.in), &carry, run.out));
        if (blocks-- == 0) break;
        load_next();
        // The count holds the room and the input of a plain block here.
        if ((run.bits | carry) == 0 &&
            (!codec::PassPlainBlock(&run, load_next) || blocks-- == 0 || run.bits == 0)) {
            break;
        }
    }
    // The last block's escape ends with the digits that it carries into the next.
    BlockStep step = StepSince(at, run);
    step.consumed += codec::CarriedDigits(carry);
    return step;
}

// The decoder's block loop: a block with percent signs goes to the kernel that its mask chooses,
// where the input and the room hold what that kernel needs, for the most that it outputs:
// - a run of ten escapes or more from one of its first three lanes (the run gate): 32 escapes at a
//   time, their 96 bytes split into percent signs, first digits and second digits, with the digit
//   rule applied to whole blocks (DecodeEscapeRuns, DecodeDenseBlock);
// - escapes among plain bytes: blocks 16 input bytes apart, the digits that spill into the next
//   block carried to it, every escape's byte worked out in its lane, and each half block closed up
//   past its digits in three moves from a table (DecodeMixedBlocks, DecodeMixedBlock).
// A block with a percent sign among an escape's digits, which text hardly ever holds, is left to
// the byte step, and so is a block near a growth or the input's end.
BlockStep DecodeEscapes(const codec::BlockAt& at) {
    if (OpensEscapeRunAt(at)) return DecodeEscapeRuns(at);
    if (!codec::IsMixedBlock(at.bits, 0) || !Fits(codec::kDecodeMixedKernel, at)) {
        return {0, 0};
    }
    return DecodeMixedBlocks(at);
}

}  // namespace

bool DecodeByteStep(const unsigned char* input, int32_t input_length, int32_t* position,
                    WorkBuffer* output) {
    return DecodeOneStep(input, input_length, position, output);
}

bool DecodeRunStep(const unsigned char* input, int32_t input_length, int32_t* position,
                   WorkBuffer* output) {
    return codec::RunStepsUntilGrowth<DecodeOneStep, codec::PercentSignBits, DecodeEscapes>(
        input, input_length, position, output);
}
