// URLCharEncode's steps: the byte step, which percent-encodes every byte outside the 73
// unreserved ones, and the run step, which encodes whole blocks where the room allows.
#include <bit>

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

// From a stretch of this many escaped bytes at a block's start, EncodeDenseBlock pays.
constexpr int kDenseStretch = 6;

enum EncodePath { kSparsePath, kEscapedPath, kDensePath, kMixedPath };

// The kernel for a block with escaped bytes, from its mask.
constexpr EncodePath EncodePathOf(unsigned escaped) {
    if (escaped == 0xFFFFu) return kEscapedPath;
    if (codec::CountBits16(escaped) <= codec::kSparseEscapes) return kSparsePath;
    if (std::countr_zero(~escaped) >= kDenseStretch) return kDensePath;
    return kMixedPath;
}

// The output of a block whose escaped bytes escaped marks: 16 bytes and 2 more for each.
int32_t ExactOutput(unsigned escaped) { return kBlockBytes + 2 * codec::CountBits16(escaped); }

// Sparse blocks (EncodeSparseBlock) from at, which fits, and the plain blocks among them in one
// store each, while the input and the room hold them, the room tested for a sparse block's most
// output; stops before a block of any other kind and before a second plain block in a row, the
// driver's plain stretch. Returns what it did.
BlockStep EncodeSparseBlocks(const codec::BlockAt& at) {
    codec::BlockAt run = at;
    const auto load_next = [&run]() {
        run.bytes = codec::LoadBlock(run.in);
        run.bits = codec::EscapedByteBits(run.bytes);
    };
    for (;;) {
        Advance(&run, codec::EncodeSparseBlock(run.in, run.bytes, run.bits, run.out));
        if (InputLeft(run) < kBlockBytes) break;
        load_next();
        if (run.bits == 0) {
            if (RoomLeft(run) < kBlockBytes) break;
            codec::StoreBlock(run.out, run.bytes);
            Advance(&run, {kBlockBytes, kBlockBytes});
            if (InputLeft(run) < kBlockBytes) break;
            load_next();
            if (run.bits == 0) break;
        }
        if (EncodePathOf(run.bits) != kSparsePath ||
            !Fits(codec::kEncodeSparseNeeds, run, codec::kEncodeSparseNeeds.output_most)) {
            break;
        }
    }
    return {static_cast<int32_t>(run.in - at.in), static_cast<int32_t>(run.out - at.out)};
}

// A block with escaped bytes: through the kernel that its mask chooses where the input and the
// room hold what that kernel needs, else through EncodeMixedBlock where the room holds the
// block's exact output. A block of escaped bytes alone counts all 16 without waiting for the
// mask, so that the next block's loads need not wait.
BlockStep EncodeEscapes(const codec::BlockAt& at) {
    const auto fits = [&at](const codec::KernelNeeds& needs, int32_t output) {
        return Fits(needs, at, output);
    };
    const EncodePath path = EncodePathOf(at.bits);
    switch (path) {
        case kSparsePath:
            if (fits(codec::kEncodeSparseNeeds, ExactOutput(at.bits))) {
                return EncodeSparseBlocks(at);
            }
            break;
        case kEscapedPath:
        case kDensePath:
            if (fits(codec::kEncodeDenseNeeds, codec::kEncodeDenseNeeds.output_most)) {
                const BlockStep whole = codec::EncodeDenseBlock(at.bytes, at.out);
                if (path == kEscapedPath) return whole;
                const int32_t dense = std::countr_zero(~at.bits);
                return {dense, 3 * dense};
            }
            break;
        case kMixedPath:
            break;
    }
    if (fits(codec::kEncodeMixedNeeds, ExactOutput(at.bits))) {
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
