// URLCharEncode's steps: the byte step, which percent-encodes every byte outside the 73
// unreserved ones, and the run step, which encodes whole blocks where the room allows.
#include "block_driver.h"
#include "encode_kernels.h"
#include "url_codec.h"

namespace {

using codec::BlockStep;
using codec::kBlockBytes;

// The byte step, local so that the run step can inline it; EncodeByteStep is its exported
// form. The frame keeps at least six bytes free, more than the four that PutEncodedByte writes.
bool EncodeOneStep(const unsigned char* input, int32_t /*input_length*/, int32_t* position,
                   WorkBuffer* output) {
    unsigned char* const out = output->block + output->length;
    output->length += static_cast<int32_t>(codec::PutEncodedByte(out, input[(*position)++]) - out);
    return true;
}

// Sparse blocks (EncodeSparseBlock) from at, which fits, and the plain blocks among them in one
// store each, while the input and the room hold them. The room is tested for a sparse block's most
// output, which spares counting each block's escaped bytes. Stops before a block of any other
// kind, and before a second plain block in a row, which the driver's plain stretch takes. Returns
// what it did.
BlockStep EncodeSparseBlocks(const codec::BlockAt& at) {
    codec::BlockAt run = at;
    for (;;) {
        Advance(&run, codec::EncodeSparseBlock(run.in, run.bytes, run.bits, run.out));
        if (InputLeft(run) < kBlockBytes) break;
        codec::LoadBlockAt<codec::EscapedByteBits>(&run);
        if (run.bits == 0 &&
            (!codec::PassPlainBlock<codec::EscapedByteBits>(&run) || run.bits == 0)) {
            break;
        }
        if (codec::EncodePathOf(run.bits) != codec::kSparsePath ||
            !Fits(codec::kEncodeSparseKernel, run)) {
            break;
        }
    }
    return StepSince(at, run);
}

// Dense blocks (EncodeDenseBlock) from at, which is one and fits, while the input and the room
// hold them. A block of escaped bytes alone steps on by all 16; a block whose stretch of escaped
// bytes ends inside it ends the run. A loop apart from the choice of kernel, so that the blocks of
// a run take no other branch and the kernel keeps its values in registers. Returns what it did.
BlockStep EncodeDenseBlocks(const codec::BlockAt& at) {
    codec::BlockAt run = at;
    for (;;) {
        // The stores, made once for either step. A block of escaped bytes alone steps on by all 16
        // at once, so that the next block's load need not wait for the count.
        const BlockStep whole = codec::EncodeDenseBlock(run.bytes, run.out);
        if (run.bits != codec::kAllLanesBits) {
            Advance(&run, codec::DenseStretchStep(run.bits));
            break;
        }
        Advance(&run, whole);
        if (InputLeft(run) < kBlockBytes || !Fits(codec::kEncodeDenseKernel, run)) break;
        codec::LoadBlockAt<codec::EscapedByteBits>(&run);
        // Any block that the kernel takes, and not only those that EncodePathOf sends here: this
        // one test costs less than the choice of path.
        if (!codec::kEncodeDenseKernel.takes(run.bits)) break;
    }
    return StepSince(at, run);
}

// The encoder's block loop: a block with escaped bytes goes to the kernel that its mask chooses,
// where the input and the room hold what that kernel needs:
// - up to six escaped bytes (kSparseEscapes): the plain bytes between them in block stores and
//   each escaped byte's "%XX" after them, and the sparse blocks after it in a loop of their own
//   (EncodeSparseBlocks);
// - a stretch of six escaped bytes or more at its start (kDenseStretch), or all 16: the whole
//   block as 48 bytes of "%XX" with SSE2 arithmetic (EncodeDenseBlock), counted for the stretch
//   (DenseStretchStep), and the dense blocks after it in a loop of their own (EncodeDenseBlocks);
// - any other block, or one whose kernel does not fit near a growth: one table entry a byte
//   (EncodeMixedBlock), where the room holds the block's exact output. Its stores stay within the
//   headroom.
// Where even that does not fit, the loop ends, and the byte step takes the next bytes.
BlockStep EncodeEscapes(const codec::BlockAt& at) {
    switch (codec::EncodePathOf(at.bits)) {
        case codec::kSparsePath:
            if (Fits(codec::kEncodeSparseKernel, at, codec::EncodedBlockBytes(at.bits))) {
                return EncodeSparseBlocks(at);
            }
            break;
        case codec::kDensePath:
            if (Fits(codec::kEncodeDenseKernel, at)) return EncodeDenseBlocks(at);
            break;
        case codec::kMixedPath:
            break;
    }
    if (Fits(codec::kEncodeMixedKernel, at, codec::EncodedBlockBytes(at.bits))) {
        return codec::EncodeMixedBlock(at.in, at.out);
    }
    return {0, 0};
}

}  // namespace

bool EncodeByteStep(const unsigned char* input, int32_t input_length, int32_t* position,
                    WorkBuffer* output) {
    return EncodeOneStep(input, input_length, position, output);
}

bool EncodeRunStep(const unsigned char* input, int32_t input_length, int32_t* position,
                   WorkBuffer* output) {
    return codec::RunStepsUntilGrowth<EncodeOneStep, codec::EscapedByteBits, EncodeEscapes>(
        input, input_length, position, output);
}
