// URLCharDecode's steps: the byte step, which turns each escape into its byte and validates
// nothing, and the run step, which decodes whole blocks where the room allows.
#include <cstddef>

#include "block_driver.h"
#include "codec_trace.h"
#include "decode_kernels.h"
#include "url_codec.h"

namespace {

using codec::DecodePath;
using codec::kBlockBytes;
using codec::Progress;

void Append(WorkBuffer* output, unsigned char b) { output->block[output->length++] = b; }

// The byte step. It is local so that the run step can inline it; DecodeByteStep exports it.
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

// The decoder's block loop. It takes each block by the path that DecodePathOf chooses, while
// the input and the room hold what its block kernels need: 18 input bytes and 16 of room.
Progress DecodeBlocks(const unsigned char* const input, int32_t input_left,
                      unsigned char* const output, int32_t room) {
    const unsigned char* in = input;
    const unsigned char* const input_end = input + input_left;
    unsigned char* out = output;
    unsigned char* const room_end = output + room;
    unsigned carry = 0;
    // The blocks before fits_end fit, even where each appends the most. One test of in against
    // fits_end costs less than a test of the input and the room at each block. Where in reaches
    // fits_end, the loop counts again, since most blocks append less than the most.
    const unsigned char* fits_end = in;
    for (;;) {
        if (in == fits_end) {
            fits_end +=
                ptrdiff_t{kBlockBytes} * codec::BlocksThatFit(codec::kDecodeBlockKernel,
                                                              static_cast<int32_t>(input_end - in),
                                                              static_cast<int32_t>(room_end - out));
            if (in == fits_end) break;
        }
        const codec::Block block = codec::LoadBlock(in);
        const codec::Block percent_lanes = codec::PercentSignLanes(block);
        const unsigned percent = codec::LaneBits(percent_lanes);
        const DecodePath path = codec::DecodePathOf(in, percent, carry, input_end, out, room_end);
        Progress done = {};
        if (path == DecodePath::kCompact) {
            done = codec::DecodeCompactBlock(block, percent_lanes, percent,
                                             codec::EscapeBytesAt(in), &carry, out);
            CODEC_TRACE("DecodeCompactBlock", in, done.consumed, done.appended);
        } else if (path == DecodePath::kChain) {
            // A chain ends with a whole escape, so it carries nothing into the next block. It
            // spans more than one block, so the loop counts again from its end.
            done = codec::DecodeChainBlock(in, static_cast<int32_t>(input_end - in),
                                           static_cast<int32_t>(room_end - out), out);
            CODEC_TRACE("DecodeChainBlock", in, done.consumed, done.appended);
            fits_end = in + done.consumed;
        } else {
            done = codec::DecodeBytewiseBlock(in, &carry, out);
            CODEC_TRACE("DecodeBytewiseBlock", in, done.consumed, done.appended);
        }
        in += done.consumed;
        out += done.appended;
    }
    // The last block's escape ends with the digits that it carries into the next block.
    CODEC_TRACE("DecodeBlocks", in, codec::CarriedDigits(carry), 0);
    return {static_cast<int32_t>(in - input) + codec::CarriedDigits(carry),
            static_cast<int32_t>(out - output)};
}

}  // namespace

bool DecodeByteStep(const unsigned char* input, int32_t input_length, int32_t* position,
                    WorkBuffer* output) {
    return DecodeOneStep(input, input_length, position, output);
}

bool DecodeRunStep(const unsigned char* input, int32_t input_length, int32_t* position,
                   WorkBuffer* output) {
    return codec::RunStep<DecodeOneStep, codec::PercentSignBits, DecodeBlocks>(input, input_length,
                                                                               position, output);
}
