// URLCharDecode's steps: the byte step, which turns each escape into its byte and validates
// nothing, and the run step, which decodes whole blocks where the room allows.
#include <algorithm>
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

// True when a block whose percent signs percent marks may open a run of escapes: the run gate's
// test on the block itself, which OpensEscapeRun completes.
bool MayOpenEscapeRun(unsigned percent) {
    // The lesser of the first percent sign's lane and kRunStarts.
    const int first = std::countr_zero(percent | 1u << codec::kRunStarts);
    const unsigned here = codec::kRunGates[static_cast<size_t>(first)].here;
    return (percent & here) == here;
}

// True when the block's first escapes are a run that DecodeDenseBlock takes (the run gate of
// decode_kernels.h), and the input and the room hold what it needs from the run's start.
static_assert(codec::kDecodeDenseNeeds.input_read >= 2 * kBlockBytes,
              "the gate's load of the next block lies within what the run reads");
bool OpensEscapeRun(const codec::BlockAt& at) {
    if (!MayOpenEscapeRun(at.bits)) return false;
    const int32_t first = std::countr_zero(at.bits);
    if (!Fits(codec::kDecodeDenseNeeds, InputLeft(at) - first, RoomLeft(at) - first,
              codec::kDenseEscapes)) {
        return false;
    }
    const unsigned next = codec::PercentSignBits(codec::LoadBlock(at.in + kBlockBytes));
    const codec::RunGate& gate = codec::kRunGates[static_cast<size_t>(first)];
    return (next & gate.next) == gate.next;
}

// The plain bytes before the run, then its escapes, 32 at a time while they last and the input
// and the room hold the next 32 (OpensEscapeRun tested the first 32).
BlockStep DecodeEscapeRuns(const codec::BlockAt& at) {
    const int32_t first = std::countr_zero(at.bits);
    codec::CopyBlock(at.out, at.in);
    codec::BlockAt run = at;
    Advance(&run, {first, first});
    for (;;) {
        const BlockStep escapes = codec::DecodeDenseBlock(run.in, run.out);
        if (escapes.appended < codec::kDenseEscapes) {
            Advance(&run, escapes);
            break;
        }
        // A whole run: the next starts 96 bytes on, so that its loads need not wait for the count.
        Advance(&run, {3 * codec::kDenseEscapes, codec::kDenseEscapes});
        if (!Fits(codec::kDecodeDenseNeeds, run, codec::kDenseEscapes)) break;
    }
    return {static_cast<int32_t>(run.in - at.in), static_cast<int32_t>(run.out - at.out)};
}

// Mixed blocks (IsMixedBlock) from at, 16 input bytes apart, each passing the digits of its last
// escape that lie in the next on to it, as many as the input and the room hold, counted at the
// start for a block's most output; a plain block among them goes out in one store. Stops before a
// block that is no mixed block, and, where no digits are carried into it, before a second plain
// block in a row, the driver's plain stretch, and before a block that may open a run of escapes;
// returns what it did, up to the end of the last escape.
BlockStep DecodeMixedBlocks(const codec::BlockAt& at) {
    const codec::KernelNeeds& needs = codec::kDecodeMixedNeeds;
    // The blocks after the first, which the caller found to fit.
    int32_t blocks = std::min((InputLeft(at) - needs.input_read) / kBlockBytes,
                              (RoomLeft(at) - needs.output_most) / needs.output_most);
    codec::BlockAt run = at;
    codec::Block lanes = codec::PercentSignLanes(run.bytes);
    const auto load_next = [&run, &lanes]() {
        run.bytes = codec::LoadBlock(run.in);
        lanes = codec::PercentSignLanes(run.bytes);
        run.bits = codec::LaneBits(lanes);
    };
    unsigned carry = 0;
    for (bool first = true;; first = false) {
        if (!first &&
            (!codec::IsMixedBlock(run.bits, carry) || (carry == 0 && MayOpenEscapeRun(run.bits)))) {
            break;
        }
        const BlockStep step = codec::DecodeMixedBlock(
            run.bytes, lanes, run.bits, codec::EscapeBytesAt(run.in), &carry, run.out);
        Advance(&run, {kBlockBytes, step.appended});
        if (blocks-- == 0) break;
        load_next();
        if ((run.bits | carry) == 0) {
            codec::StoreBlock(run.out, run.bytes);
            Advance(&run, {kBlockBytes, kBlockBytes});
            if (blocks-- == 0) break;
            load_next();
            if (run.bits == 0) break;
        }
    }
    return {static_cast<int32_t>(run.in - at.in) + codec::CountBits16(carry),
            static_cast<int32_t>(run.out - at.out)};
}

// A block with percent signs, through the kernel that its mask chooses where the input and the
// room hold what that kernel needs, for the most that it outputs: a run of escapes, or mixed
// blocks. A block with a percent sign among an escape's digits, which text hardly ever holds, is
// left to the byte step.
BlockStep DecodeEscapes(const codec::BlockAt& at) {
    if (OpensEscapeRun(at)) return DecodeEscapeRuns(at);
    if (!codec::IsMixedBlock(at.bits, 0) ||
        !Fits(codec::kDecodeMixedNeeds, at, codec::kDecodeMixedNeeds.output_most)) {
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
