// URLCharEncode's steps: the byte step, which percent-encodes every byte outside the 73
// unreserved ones, and the run step, which encodes whole blocks where the room allows.
#include "block_driver.h"
#include "codec_trace.h"
#include "encode_kernels.h"
#include "url_codec.h"

namespace {

using codec::EncodePath;
using codec::kBlockBytes;
using codec::Progress;

// The byte step. It is local so that the run step can inline it; EncodeByteStep exports it. The
// frame keeps at least six bytes free, more than the four that PutEncodedByte stores.
bool EncodeOneStep(const unsigned char* input, int32_t /*input_length*/, int32_t* position,
                   WorkBuffer* output) {
    unsigned char* const out = output->block + output->length;
    output->length += static_cast<int32_t>(codec::PutEncodedByte(out, input[(*position)++]) - out);
    return true;
}

// The encoder's block loop. It takes each block by the path that EncodePathOf chooses, while a
// block is left, and it ends where no kernel fits the block.
Progress EncodeBlocks(const unsigned char* const input, int32_t input_left,
                      unsigned char* const output, int32_t room) {
    const unsigned char* in = input;
    const unsigned char* const input_end = input + input_left;
    unsigned char* out = output;
    unsigned char* const room_end = output + room;
    while (input_end - in >= kBlockBytes) {
        const codec::Block block = codec::LoadBlock(in);
        const unsigned escaped = codec::EscapedByteBits(block);
        const EncodePath path = codec::EncodePathOf(escaped, static_cast<int32_t>(input_end - in),
                                                    static_cast<int32_t>(room_end - out));
        if (path == EncodePath::kNone) break;
        Progress done = {};
        if (path == EncodePath::kHex) {
            done = codec::EncodeHexBlock(block, out);
            CODEC_TRACE("EncodeHexBlock", in, done.consumed, done.appended);
        } else if (path == EncodePath::kSparse) {
            done = codec::EncodeSparseBlock(in, block, escaped, out);
            CODEC_TRACE("EncodeSparseBlock", in, done.consumed, done.appended);
        } else {
            done = codec::EncodeTableBlock(in, out);
            CODEC_TRACE("EncodeTableBlock", in, done.consumed, done.appended);
        }
        in += done.consumed;
        out += done.appended;
    }
    return {static_cast<int32_t>(in - input), static_cast<int32_t>(out - output)};
}

}  // namespace

bool EncodeByteStep(const unsigned char* input, int32_t input_length, int32_t* position,
                    WorkBuffer* output) {
    return EncodeOneStep(input, input_length, position, output);
}

bool EncodeRunStep(const unsigned char* input, int32_t input_length, int32_t* position,
                   WorkBuffer* output) {
    return codec::RunStep<EncodeOneStep, codec::EscapedByteBits, EncodeBlocks>(input, input_length,
                                                                               position, output);
}
