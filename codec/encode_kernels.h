// URLCharEncode's SSE2 kernels: the block mask of escaped bytes, hex digits 16 at a time, the
// block kernels and EncodePathOf, which chooses a kernel for each block. Each kernel does the
// byte steps' work over the bytes that it consumes, and states its contract beside it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "block_driver.h"
#include "byte_rules.h"
#include "sse2_block.h"

namespace codec {

// The lanes of block that hold an unreserved byte, tested by the parts in byte_rules.h.
inline Block UnreservedLanes(Block block) {
    Block lanes =
        _mm_or_si128(InRangeLanes(_mm_or_si128(block, Splat(kLetterCaseBit)), 'a', 'z'),
                     _mm_andnot_si128(EqualLanes(block, kReservedAmongMarks),
                                      InRangeLanes(block, kFirstMarkOrDigit, kLastMarkOrDigit)));
    for (const unsigned char mark : kLoneMarks) {
        lanes = _mm_or_si128(lanes, EqualLanes(block, mark));
    }
    return lanes;
}

// Bit i is set when byte i of block is escaped.
inline unsigned EscapedByteBits(Block block) {
    return LaneBits(UnreservedLanes(block)) ^ kAllLanesBits;
}

// Each lane's upper-case hex digit (ValueToHexDigit) of its value, 0 to 15.
inline Block ValuesToHexDigits(Block values) {
    const Block past_nine = _mm_and_si128(_mm_cmpgt_epi8(values, Splat(9)), Splat('A' - '0' - 10));
    return _mm_add_epi8(_mm_add_epi8(values, Splat('0')), past_nine);
}

// Writes b's output (kEncodedBytes) at out and returns its end. It stores the whole 4-byte
// entry, so its store may write 3 bytes past the output.
inline unsigned char* PutEncodedByte(unsigned char* out, unsigned char b) {
    const EncodedByte& encoded = kEncodedBytes[b];
    std::memcpy(out, &encoded, sizeof encoded);
    return out + encoded.count;
}

// PutEncodedByte for a byte that is known to be escaped.
inline unsigned char* PutEscapedByte(unsigned char* out, unsigned char b) {
    std::memcpy(out, &kEncodedBytes[b], sizeof(EncodedByte));
    return out + kEscapeBytes;
}

// How many output bytes a block gives whose escaped bytes are at the bits of escaped: 16, and 2
// more for each escaped byte.
constexpr int32_t EncodedBlockBytes(unsigned escaped) {
    return kBlockBytes + (kEscapeBytes - 1) * CountBits16(escaped);
}

// EncodeTableBlock takes any block: one table entry a byte. Fits is given the size of the
// block's exact output. Each entry's store writes 4 bytes, 3 past the output at most, which the
// headroom holds.
constexpr KernelContract kEncodeTableKernel = {kBlockBytes, EncodedBlockBytes(kAllLanesBits),
                                               sizeof(EncodedByte) - 1};

inline Progress EncodeTableBlock(const unsigned char* in, unsigned char* out) {
    unsigned char* const start = out;
    for (int32_t i = 0; i < kBlockBytes; ++i) out = PutEncodedByte(out, in[i]);
    return {kBlockBytes, static_cast<int32_t>(out - start)};
}

// EncodeSparseBlock takes a block with at most kSparseEscapes escaped bytes, at the bits of
// escaped, plain blocks among them. It stores the block, and then it writes each escaped
// byte's "%XX" and copies the plain bytes after it with one block store, loaded from where they
// start. The first kFixedSlots escaped bytes go into fixed slots with no branch. In a block
// with fewer escaped bytes, each slot left over is aimed at lane 16, past the block, and its
// escape lands past the block's exact output. So the kernel reads up to 17 bytes past its
// block, and its stores may write 23 bytes past the block's exact output. Fits is given the
// size of that exact output. Only the fourth to sixth escaped bytes go round a loop. A loop's
// trip count is the block's count of escaped bytes, and a branch on that count mispredicts on
// text that changes.
constexpr int kSparseEscapes = 6;
constexpr int kFixedSlots = 3;
constexpr KernelContract kEncodeSparseKernel = {
    2 * kBlockBytes + 1, EncodedBlockBytes((1u << kSparseEscapes) - 1), kBlockBytes + 7};

// The lane of the lowest escaped byte at the bits of escaped, or kBlockBytes for none.
inline int32_t LowestEscapedLane(unsigned escaped) {
    return std::countr_zero(escaped | 1u << kBlockBytes);
}

// Writes the escape of in[lane], the escaped byte with `before` escaped bytes before it, at its
// place in the block's output, and the 16 input bytes after it right after the escape.
inline void PutEscapeAndPlainAfter(const unsigned char* in, ptrdiff_t lane, ptrdiff_t before,
                                   unsigned char* out) {
    unsigned char* const at = out + lane + ptrdiff_t{kEscapeBytes - 1} * before;
    PutEscapedByte(at, in[lane]);
    CopyBlock(at + kEscapeBytes, in + lane + 1);
}

inline Progress EncodeSparseBlock(const unsigned char* in, Block block, unsigned escaped,
                                  unsigned char* out) {
    const int32_t appended = EncodedBlockBytes(escaped);
    StoreBlock(out, block);
    ptrdiff_t before = 0;
    for (; before < kFixedSlots; ++before) {
        PutEscapeAndPlainAfter(in, LowestEscapedLane(escaped), before, out);
        escaped &= escaped - 1;
    }
    for (; escaped != 0; escaped &= escaped - 1, ++before) {
        PutEscapeAndPlainAfter(in, std::countr_zero(escaped), before, out);
    }
    return {kBlockBytes, appended};
}

// EncodeHexBlock takes a block of escaped bytes alone, the block that its caller loaded. It
// writes the 16 bytes as "%XX", 48 bytes, with SSE2 arithmetic, and its last store writes 4
// bytes past them.
constexpr KernelContract kEncodeHexKernel = {kBlockBytes, EncodedBlockBytes(kAllLanesBits), 4};
static_assert(kEncodeHexKernel.most_output + kEncodeHexKernel.store_reach ==
                  kEscapeBytes * kPackedTriplesBytes + kBlockBytes,
              "the last of the four stores starts at 36 and writes a block");

// Byte i of block as "%XX", byte by byte:
//   high, low          hex digits H0..H15 of the high nibbles, L0..L15 of the low ones
//   percent_high[0]    %  H0 %  H1 ... %  H7        (percent_high[1]: bytes 8-15)
//   low_zero[0]        L0 .  L1 .  ... L7 .         (low_zero[1]: bytes 8-15)
//   16-bit interleave  %  H0 L0 .  %  H1 L1 .  %  H2 L2 .  %  H3 L3 .   (and bytes 4-7, ...)
//   PackTriples        %  H0 L0 %  H1 L1 %  H2 L2 %  H3 L3 .  .  .  .
// Each packed quad goes 12 bytes after the one before, so the next one overwrites its zeros.
inline Progress EncodeHexBlock(Block block, unsigned char* out) {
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
    return {kBlockBytes, kEncodeHexKernel.most_output};
}

// The ways in which the encoder's block loop takes a block.
enum class EncodePath {
    kSparse,  // EncodeSparseBlock
    kHex,     // EncodeHexBlock
    kTable,   // EncodeTableBlock
    kNone,    // no kernel fits: the block loop ends, and byte steps go on
};

// The path for a block with escaped bytes at the bits of escaped, where input_left input bytes
// are left (16 or more) and room bytes of room. It chooses the fastest kernel that takes the
// block and fits; the table kernel takes every block whose output fits. Each test is a branch
// on the text, which mispredicts where the text changes. So plain blocks go to the sparse
// kernel with no test of their own, and the hex kernel takes only blocks of escaped bytes alone.
constexpr EncodePath EncodePathOf(unsigned escaped, int32_t input_left, int32_t room) {
    if (escaped == kAllLanesBits) {
        return Fits(kEncodeHexKernel, input_left, room) ? EncodePath::kHex : EncodePath::kNone;
    }
    const int32_t output_bytes = EncodedBlockBytes(escaped);
    if (CountBits16(escaped) <= kSparseEscapes &&
        Fits(kEncodeSparseKernel, input_left, room, output_bytes)) {
        return EncodePath::kSparse;
    }
    return Fits(kEncodeTableKernel, input_left, room, output_bytes) ? EncodePath::kTable
                                                                    : EncodePath::kNone;
}

// A block of escaped bytes alone needs no more of the hex kernel than of the table kernel, so
// the hex kernel takes every such block that the table kernel would.
static_assert(kEncodeHexKernel.input_read == kEncodeTableKernel.input_read &&
                  RoomPastOutput(kEncodeHexKernel) == RoomPastOutput(kEncodeTableKernel) &&
                  kEncodeHexKernel.most_output == kEncodeTableKernel.most_output,
              "the hex kernel fits wherever the table kernel fits a block of escaped bytes");

}  // namespace codec
