// URLCharEncode's steps: the byte step, which percent-encodes every byte outside the 73
// unreserved ones, and the run step, which encodes whole blocks where the room allows.
#include <array>
#include <bit>
#include <cstring>

#include "run_steps.h"
#include "url_codec.h"

namespace {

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

// Every byte's output: itself for the 73 letters, digits and ! $ ' ( ) * + , - . _, and
// "%XX" in upper-case hex for the other 183.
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

// Room that one block's 16 byte steps need: they append at most 48 bytes, and the block
// stores that write them reach at most 16 bytes further.
constexpr int32_t kBlockRoom = 4 * kBlockBytes;

// The count of set bits of a 16-bit mask, without the library call that __builtin_popcount
// becomes on processors that lack a popcount instruction.
constexpr int CountBits16(unsigned mask) {
    mask = mask - ((mask >> 1) & 0x5555u);
    mask = (mask & 0x3333u) + ((mask >> 2) & 0x3333u);
    mask = (mask + (mask >> 4)) & 0x0F0Fu;
    return static_cast<int>((mask + (mask >> 8)) & 0x1Fu);
}

// Above this many escaped bytes in a block (random bytes have about eleven), a byte step for
// each byte is faster than a block store for each run between them.
constexpr int kSparseEscapes = 4;

// The 16 byte steps of the block at input, whose escaped bytes escaped marks (at least one): with
// few of them, the runs between them go out in block stores and each escaped byte as its "%XX";
// with many, each byte goes out as its table entry. Reads the block and the 16 bytes after it and
// writes up to kBlockRoom bytes from out; returns the count of bytes appended.
int32_t EncodeBlock(const unsigned char* input, unsigned escaped, unsigned char* out) {
    unsigned char* const start = out;
    if (CountBits16(escaped) > kSparseEscapes) {
        for (int32_t i = 0; i < kBlockBytes; ++i) out = PutEncodedByte(out, input[i]);
        return static_cast<int32_t>(out - start);
    }
    int32_t written = 0;  // input bytes of the block already encoded
    for (; escaped != 0; escaped &= escaped - 1) {
        const int32_t at = std::countr_zero(escaped);
        codec::CopyBlock(out, input + written);
        out = PutEscapedByte(out + (at - written), input[at]);
        written = at + 1;
    }
    codec::CopyBlock(out, input + written);
    return static_cast<int32_t>(out - start) + kBlockBytes - written;
}

// Encodes whole blocks while the room holds a block's worst case and the input holds the block
// and the one after it, which EncodeBlock may read into. Counts in locals, which the output
// bytes cannot alias.
int32_t EncodeBlocks(const unsigned char* input, int32_t input_left, WorkBuffer* output) {
    unsigned char* const out = output->block + output->length;
    const int32_t last_start = codec::RoomBeforeGrowth(output) - kBlockRoom;
    int32_t consumed = 0;
    int32_t appended = 0;
    while (input_left - consumed >= 2 * kBlockBytes && appended <= last_start) {
        const codec::Block block = codec::LoadBlock(input + consumed);
        const unsigned escaped = codec::EscapedByteMask(block);
        if (escaped == 0) {
            codec::StoreBlock(out + appended, block);
            appended += kBlockBytes;
        } else {
            appended += EncodeBlock(input + consumed, escaped, out + appended);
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
                                                                   output, codec::EscapedByteMask);
}
