// URLCharEncode's steps: the byte step, which percent-encodes every byte outside the 73
// unreserved ones, and the run step, which encodes whole blocks where the room allows.
#include <array>
#include <bit>
#include <cstring>

#include "run_steps.h"
#include "url_codec.h"

namespace {

// The 73 unreserved bytes of the encoding rule in url_codec.h.
constexpr bool IsUnreservedByte(int b) {
    return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '!' ||
           b == '$' || (b >= '\'' && b <= '.') || b == '_';
}

// What one input byte becomes: its output bytes and their count, four bytes that PutEncodedByte
// writes with one store.
struct EncodedByte {
    unsigned char bytes[3];
    unsigned char count;
};
static_assert(sizeof(EncodedByte) == 4, "an entry is one 4-byte store");

constexpr EncodedByte EncodingOf(int b) {
    constexpr char kUpperHexDigits[] = "0123456789ABCDEF";
    const auto byte = static_cast<unsigned char>(b);
    if (IsUnreservedByte(b)) return {{byte, 0, 0}, 1};
    return {{'%', static_cast<unsigned char>(kUpperHexDigits[b >> 4]),
             static_cast<unsigned char>(kUpperHexDigits[b & 0x0F])},
            3};
}

constexpr std::array<EncodedByte, 256> BuildEncodedBytes() {
    std::array<EncodedByte, 256> table{};
    for (int b = 0; b < 256; ++b) table[static_cast<size_t>(b)] = EncodingOf(b);
    return table;
}

// Every byte's output by the encoding rule of url_codec.h: itself or its "%XX".
constexpr std::array<EncodedByte, 256> kEncodedBytes = BuildEncodedBytes();

// Writes b's output at out and returns its end. Stores the whole entry, count included: the
// caller keeps room for four bytes, and those past the output's end lie beyond the output.
unsigned char* PutEncodedByte(unsigned char* out, unsigned char b) {
    const EncodedByte& encoded = kEncodedBytes[b];
    std::memcpy(out, &encoded, sizeof encoded);
    return out + encoded.count;
}

// PutEncodedByte for a byte known to be escaped, whose output is always three bytes long.
unsigned char* PutEscapedByte(unsigned char* out, unsigned char b) {
    std::memcpy(out, &kEncodedBytes[b], sizeof(EncodedByte));
    return out + 3;
}

// The byte step, local so that the run step can inline it; EncodeByteStep is its exported
// form. The frame keeps at least six bytes free, more than the four that PutEncodedByte writes.
bool EncodeOneStep(const unsigned char* input, int32_t /*input_length*/, int32_t* position,
                   WorkBuffer* output) {
    unsigned char* const out = output->block + output->length;
    output->length += static_cast<int32_t>(PutEncodedByte(out, input[(*position)++]) - out);
    return true;
}

using codec::kBlockBytes;
using codec::kStoreReach;

// Up to this many escaped bytes in a block, each is handled where it stands among block stores
// of the plain bytes around it; with more, the block's bytes go out one table entry each.
constexpr int kSparseEscapes = 6;

// A stretch of at least this many escaped bytes at a block's start goes out through
// PutEscapedBlock, and the next block starts after it.
constexpr int kDenseStretch = 6;

// The room that PutEscapedBlock needs: its stores reach 52 bytes, less the headroom past the room.
constexpr int32_t kEscapedBlockRoom = 3 * kBlockBytes + 4 - kWorkBufferHeadroom;

// The block at in, whose escaped bytes escaped marks (one to kSparseEscapes): the plain bytes
// between them go out in block stores, each escaped byte as its "%XX". Reads the block and the 16
// bytes after it and stores up to kStoreReach bytes past its output; returns the count appended.
int32_t EncodeSparseBlock(const unsigned char* in, unsigned escaped, unsigned char* out) {
    unsigned char* const start = out;
    int32_t written = 0;  // input bytes of the block already encoded
    for (; escaped != 0; escaped &= escaped - 1) {
        const int32_t at = std::countr_zero(escaped);
        codec::CopyBlock(out, in + written);
        out = PutEscapedByte(out + (at - written), in[at]);
        written = at + 1;
    }
    codec::CopyBlock(out, in + written);
    return static_cast<int32_t>(out - start) + kBlockBytes - written;
}

// The block at in, one table entry per byte; reads the block alone, and its stores reach three
// bytes past its output, within the headroom. Returns the count appended.
int32_t EncodeMixedBlock(const unsigned char* in, unsigned char* out) {
    unsigned char* const start = out;
    for (int32_t i = 0; i < kBlockBytes; ++i) out = PutEncodedByte(out, in[i]);
    return static_cast<int32_t>(out - start);
}

// Encodes blocks while the input holds one and the room before the frame's next growth holds the
// block's exact output (16 bytes and two more for each escaped byte, known from its mask) with
// its stores' reach: a plain block in one store, a block of escaped bytes through
// PutEscapedBlock, a few escaped bytes each where it stands, a dense stretch at the block's start
// as far as it goes, and any other block byte by byte from the table. Since every byte step of
// such a block would run, it stops where they would have let the frame grow, less at most one
// block's output. Counts in locals, which the output bytes cannot alias.
int32_t EncodeBlocks(const unsigned char* input, int32_t input_left, WorkBuffer* output) {
    unsigned char* const out = output->block + output->length;
    const int32_t room = codec::RoomBeforeGrowth(output);
    int32_t consumed = 0;
    int32_t appended = 0;
    while (input_left - consumed >= kBlockBytes) {
        const unsigned char* const in = input + consumed;
        const codec::Block block = codec::LoadBlock(in);
        const unsigned escaped = codec::EscapedByteMask(block);
        if (escaped == 0) {
            if (room - appended < kBlockBytes) break;
            codec::StoreBlock(out + appended, block);
            appended += kBlockBytes;
            consumed += kBlockBytes;
            continue;
        }
        const int32_t escapes = codec::CountBits16(escaped);
        const int32_t size = kBlockBytes + 2 * escapes;
        const int32_t left = room - appended;
        if (escaped == 0xFFFFu && left >= kEscapedBlockRoom) {
            codec::PutEscapedBlock(block, out + appended);
            appended += 3 * kBlockBytes;
        } else if (escapes <= kSparseEscapes && input_left - consumed >= 2 * kBlockBytes &&
                   left >= size + kStoreReach - kWorkBufferHeadroom) {
            appended += EncodeSparseBlock(in, escaped, out + appended);
        } else if (const int dense = std::countr_zero(~escaped);
                   dense >= kDenseStretch && left >= kEscapedBlockRoom) {
            codec::PutEscapedBlock(block, out + appended);
            appended += 3 * dense;
            consumed += dense;
            continue;
        } else if (left >= size) {
            appended += EncodeMixedBlock(in, out + appended);
        } else {
            break;
        }
        consumed += kBlockBytes;
    }
    output->length += appended;
    return consumed;
}

}  // namespace

bool EncodeByteStep(const unsigned char* input, int32_t input_length, int32_t* position,
                    WorkBuffer* output) {
    return EncodeOneStep(input, input_length, position, output);
}

bool EncodeRunStep(const unsigned char* input, int32_t input_length, int32_t* position,
                   WorkBuffer* output) {
    return codec::RunStepsUntilGrowth<EncodeOneStep, EncodeBlocks>(input, input_length, position,
                                                                   output);
}
