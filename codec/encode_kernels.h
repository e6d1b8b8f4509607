// URLCharEncode's SSE2 kernels: the block mask of escaped bytes, hex digits 16 at a time, and the
// block kernels that the encoder's block loop chooses from (EncodeEscapes, in encode_step.cpp).
// Each states its contract beside it, and does the byte steps' work over the bytes it consumes.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "block_driver.h"
#include "byte_rules.h"
#include "sse2_block.h"

namespace codec {

// The lanes of block that hold one of the 73 unreserved bytes (IsUnreservedByte): the letters,
// "'" to "9" but "/", and the lone marks.
inline Block UnreservedLanes(Block block) {
    const Block letter = InRangeLanes(_mm_or_si128(block, Splat(kLetterCaseBit)), 'a', 'z');
    const Block mark_or_digit =
        _mm_andnot_si128(EqualLanes(block, kReservedAmongMarks),
                         InRangeLanes(block, kFirstMarkOrDigit, kLastMarkOrDigit));
    const Block lone = _mm_or_si128(
        _mm_or_si128(EqualLanes(block, kLoneMarks[0]), EqualLanes(block, kLoneMarks[1])),
        EqualLanes(block, kLoneMarks[2]));
    return _mm_or_si128(_mm_or_si128(letter, mark_or_digit), lone);
}

// Bit i set when byte i of block is escaped: not one of the 73.
inline unsigned EscapedByteBits(Block block) {
    return LaneBits(UnreservedLanes(block)) ^ kAllLanesBits;
}

// Each lane's upper-case hex digit (ValueToHexDigit) of its value, 0 to 15.
inline Block ValuesToHexDigits(Block values) {
    const Block past_nine = _mm_and_si128(_mm_cmpgt_epi8(values, Splat(9)), Splat('A' - '0' - 10));
    return _mm_add_epi8(_mm_add_epi8(values, Splat('0')), past_nine);
}

// Writes b's output (kEncodedBytes) at out and returns its end. Stores the whole 4-byte entry, so
// its store reaches up to 3 bytes past the output.
inline unsigned char* PutEncodedByte(unsigned char* out, unsigned char b) {
    const EncodedByte& encoded = kEncodedBytes[b];
    std::memcpy(out, &encoded, sizeof encoded);
    return out + encoded.count;
}

// PutEncodedByte for a byte known to be escaped, whose output is always an escape.
inline unsigned char* PutEscapedByte(unsigned char* out, unsigned char b) {
    std::memcpy(out, &kEncodedBytes[b], sizeof(EncodedByte));
    return out + kEscapeBytes;
}

// The output of a block with escaped bytes at the bits of escaped: 16 bytes, and 2 more for each.
constexpr int32_t EncodedBlockBytes(unsigned escaped) {
    return kBlockBytes + (kEscapeBytes - 1) * CountBits16(escaped);
}

// Each kernel's blocks, by the mask of their escaped bytes (EscapedByteBits). None is plain.
constexpr bool TakesAnyBlock(unsigned /*escaped*/) { return true; }

// Up to this many escaped bytes in a block, EncodeSparseBlock pays.
constexpr int kSparseEscapes = 6;

constexpr bool HasFewEscapedBytes(unsigned escaped) {
    return CountBits16(escaped) <= kSparseEscapes;
}

// From a stretch of this many escaped bytes at a block's start, EncodeDenseBlock pays.
constexpr int kDenseStretch = 6;

constexpr bool StartsWithDenseStretch(unsigned escaped) {
    return std::countr_zero(~escaped) >= kDenseStretch;
}

// True when a kernel reads just its block. The block loop runs a kernel only where a whole block is
// left, so Fits' input test never refuses such a kernel: the loop's own test decides for it.
constexpr bool ReadsOnlyTheBlock(const KernelContract& kernel) {
    return kernel.input_read == kBlockBytes;
}

// EncodeMixedBlock: any block, one table entry a byte, up to 48 bytes. Each entry's store writes
// 4 bytes, so the stores reach 3 bytes past the block's exact output, which Fits is given. That is
// within the headroom, so it runs wherever the room holds the exact output.
constexpr KernelContract kEncodeMixedKernel = {kBlockBytes, EncodedBlockBytes(kAllLanesBits),
                                               sizeof(EncodedByte) - 1, TakesAnyBlock};
static_assert(ReadsOnlyTheBlock(kEncodeMixedKernel));
static_assert(RoomPastOutput(kEncodeMixedKernel) == 0);

inline BlockStep EncodeMixedBlock(const unsigned char* in, unsigned char* out) {
    unsigned char* const start = out;
    for (int32_t i = 0; i < kBlockBytes; ++i) out = PutEncodedByte(out, in[i]);
    return {kBlockBytes, static_cast<int32_t>(out - start)};
}

// EncodeSparseBlock: a block with one to kSparseEscapes escaped bytes, at the bits of escaped.
// Like every kernel, it is handed no plain block, and it assumes so.
// Each escaped byte's "%XX" goes after the plain bytes before it, and the plain bytes after it go
// out in one block store, loaded from where they start. So it reads up to a block past the block,
// and a store may reach a block past the block's exact output, which Fits is given.
constexpr KernelContract kEncodeSparseKernel = {2 * kBlockBytes,
                                                EncodedBlockBytes((1u << kSparseEscapes) - 1),
                                                kBlockBytes, HasFewEscapedBytes};

inline BlockStep EncodeSparseBlock(const unsigned char* in, Block block, unsigned escaped,
                                   unsigned char* out) {
    Assume(escaped != 0);
    unsigned char* const start = out;
    StoreBlock(out, block);
    const unsigned char* plain = in;  // the first input byte not yet encoded
    for (;;) {
        const unsigned char* const at = in + std::countr_zero(escaped);
        out = PutEscapedByte(out + (at - plain), *at);
        plain = at + 1;
        escaped &= escaped - 1;
        if (escaped == 0) break;
        CopyBlock(out, plain);
    }
    CopyBlock(out, plain);
    return {kBlockBytes, static_cast<int32_t>(out - start + (in + kBlockBytes - plain))};
}

// EncodeDenseBlock: a block that starts with kDenseStretch escaped bytes or more, the block that
// its caller loaded. It writes all 16 bytes as "%XX", 48 bytes, and its last store reaches 4 bytes
// further. Its step stands for the whole block; DenseStretchStep gives it for the stretch alone.
constexpr KernelContract kEncodeDenseKernel = {kBlockBytes, EncodedBlockBytes(kAllLanesBits), 4,
                                               StartsWithDenseStretch};
static_assert(ReadsOnlyTheBlock(kEncodeDenseKernel));
static_assert(kEncodeDenseKernel.most_output + kEncodeDenseKernel.store_reach ==
                  kEscapeBytes * kPackedTriplesBytes + kBlockBytes,
              "the last of the four stores starts at 36 and writes a block");

// Byte i of block as "%XX", byte by byte:
//   high, low          hex digits H0..H15 of the high nibbles, L0..L15 of the low ones
//   percent_high[0]    %  H0 %  H1 ... %  H7        (percent_high[1]: bytes 8-15)
//   low_zero[0]        L0 .  L1 .  ... L7 .         (low_zero[1]: bytes 8-15)
//   16-bit interleave  %  H0 L0 .  %  H1 L1 .  %  H2 L2 .  %  H3 L3 .   (and bytes 4-7, ...)
//   PackTriples        %  H0 L0 %  H1 L1 %  H2 L2 %  H3 L3 .  .  .  .
// Each packed quad is stored 12 bytes after the last, so the next overwrites its four zeros.
inline BlockStep EncodeDenseBlock(Block block, unsigned char* out) {
    const Block high = ValuesToHexDigits(_mm_and_si128(_mm_srli_epi16(block, 4), Splat(0x0F)));
    const Block low = ValuesToHexDigits(_mm_and_si128(block, Splat(0x0F)));
    const Block zero = _mm_setzero_si128();
    const Block percent_high[2] = {_mm_unpacklo_epi8(Splat('%'), high),
                                   _mm_unpackhi_epi8(Splat('%'), high)};
    const Block low_zero[2] = {_mm_unpacklo_epi8(low, zero), _mm_unpackhi_epi8(low, zero)};
    constexpr ptrdiff_t kHalfBytes = ptrdiff_t{2} * kPackedTriplesBytes;  // 8 bytes' escapes
    for (ptrdiff_t half = 0; half < 2; ++half) {
        unsigned char* const quads = out + kHalfBytes * half;
        StoreBlock(quads, PackTriples(_mm_unpacklo_epi16(percent_high[half], low_zero[half])));
        StoreBlock(quads + kPackedTriplesBytes,
                   PackTriples(_mm_unpackhi_epi16(percent_high[half], low_zero[half])));
    }
    return {kBlockBytes, kEncodeDenseKernel.most_output};
}

// EncodeDenseBlock's step where it stands for the stretch of escaped bytes at the block's start
// alone, for a block with escaped bytes at the bits of escaped: the stretch, and its "%XX". Its
// stores and its contract are those of the whole block.
constexpr BlockStep DenseStretchStep(unsigned escaped) {
    const int32_t stretch = std::countr_zero(~escaped);
    return {stretch, kEscapeBytes * stretch};
}

// The kernels that the encoder's block loop chooses from.
enum EncodePath { kSparsePath, kDensePath, kMixedPath };

// The kernel for a block that is not plain, from the mask of its escaped bytes: one that takes
// the block.
constexpr EncodePath EncodePathOf(unsigned escaped) {
    if (escaped == kAllLanesBits) return kDensePath;  // the commonest, in one test
    if (kEncodeSparseKernel.takes(escaped)) return kSparsePath;
    if (kEncodeDenseKernel.takes(escaped)) return kDensePath;
    return kMixedPath;
}

}  // namespace codec
