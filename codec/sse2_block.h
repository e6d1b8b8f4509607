// The SSE2 primitives that both methods' kernels share: 16-byte blocks, their lanes and masks,
// and the packing of three-byte groups. The codec's x86 code is this file, block_driver.h and
// the two kernel headers.
//
// Names: a function that gives a Block that marks lanes, all ones in each marked lane and zeros
// in the others, ends in "Lanes". A function that gives a mask of 16 bits, bit i for lane i,
// ends in "Bits". LaneBits turns the marks of lanes into a mask.
#pragma once

#include <emmintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace codec {

constexpr int32_t kBlockBytes = 16;

// The bit mask of all 16 lanes.
constexpr unsigned kAllLanesBits = 0xFFFFu;

// kBlockBytes bytes held in one SSE2 register; lane i holds byte i.
using Block = __m128i;

// Loads and stores a block at any address, aligned or not.
inline Block LoadBlock(const unsigned char* in) {
    return _mm_loadu_si128(reinterpret_cast<const Block*>(in));
}

inline void StoreBlock(unsigned char* out, Block block) {
    _mm_storeu_si128(reinterpret_cast<Block*>(out), block);
}

// Stores first at out + at and second right after it, in that order. On some processors, a long
// copy whose stores go out of address order is slower (docs/design.md gives the figure), and the
// compiler may swap two stores that cannot overlap. So this function writes the two store
// instructions itself, where the compiler cannot reorder them. out and at are two parameters, so
// that a loop over at needs one index for its loads and stores.
// NOLINTNEXTLINE(readability-non-const-parameter): the statement stores through out.
inline void StoreBlocksInOrder(unsigned char* out, ptrdiff_t at, Block first, Block second) {
    asm("movups %2, (%4,%5)\n\tmovups %3, 16(%4,%5)"
        : "=m"(*reinterpret_cast<__m128i_u*>(out + at)),
          "=m"(*reinterpret_cast<__m128i_u*>(out + at + kBlockBytes))
        : "x"(first), "x"(second), "r"(out), "r"(at));
}

// Copies the block at in to out.
inline void CopyBlock(unsigned char* out, const unsigned char* in) {
    StoreBlock(out, LoadBlock(in));
}

inline Block Splat(int byte) { return _mm_set1_epi8(static_cast<char>(byte)); }

// The same 64-bit value in both halves of a block.
inline Block Splat64(uint64_t value) { return _mm_set1_epi64x(static_cast<int64_t>(value)); }

// The top bit of each lane as a mask, bit i for lane i.
inline unsigned LaneBits(Block lanes) { return static_cast<unsigned>(_mm_movemask_epi8(lanes)); }

// The lanes equal to byte.
inline Block EqualLanes(Block bytes, int byte) { return _mm_cmpeq_epi8(bytes, Splat(byte)); }

// The lanes whose byte lies from low to high. The addition turns low into -128, so that one signed
// comparison tests both ends.
inline Block InRangeLanes(Block bytes, int low, int high) {
    return _mm_cmplt_epi8(_mm_add_epi8(bytes, Splat(0x80 - low)), Splat(0x80 + high - low + 1));
}

// Each lane's byte from when_set where lanes is all ones, and from when_clear elsewhere.
inline Block Blend(Block lanes, Block when_set, Block when_clear) {
    return _mm_or_si128(_mm_and_si128(lanes, when_set), _mm_andnot_si128(lanes, when_clear));
}

// The marks of lanes that pack three-byte groups. FirstTripleLanes marks bytes 0-2 of each
// 64-bit half. PackedSecondTripleLanes marks bytes 3-5 of each half, where a second group goes.
// LowSixByteLanes marks bytes 0-5 of the low half alone.
inline Block FirstTripleLanes() { return Splat64(0x0000000000FFFFFFull); }
inline Block PackedSecondTripleLanes() { return Splat64(0x0000FFFFFF000000ull); }
inline Block LowSixByteLanes() { return _mm_set_epi64x(0, 0x0000FFFFFFFFFFFFll); }

// The bytes of four three-byte groups packed together, as PackTriples packs them.
constexpr int32_t kPackedTriplesBytes = 12;

// groups holds four three-byte groups, one at the start of each 4 bytes. PackTriples packs them
// into bytes 0-11, with zeros after them. SSE2 has no byte shuffle, so shifts and masks do its
// work:
//   groups               a0 b0 c0 x0 a1 b1 c1 x1 | a2 b2 c2 x2 a3 b3 c3 x3
//   first groups         a0 b0 c0 .  .  .  .  .  | a2 b2 c2 .  .  .  .  .
//   64-bit >> 8, masked  .  .  .  a1 b1 c1 .  .  | .  .  .  a3 b3 c3 .  .
//   halves               a0 b0 c0 a1 b1 c1 .  .  | a2 b2 c2 a3 b3 c3 .  .
//   high half >> 2 bytes .  .  .  .  .  .  a2 b2 | c2 a3 b3 c3 .  .  .  .
//   packed               a0 b0 c0 a1 b1 c1 a2 b2 | c2 a3 b3 c3 .  .  .  .
inline Block PackTriples(Block groups) {
    const Block halves =
        _mm_or_si128(_mm_and_si128(groups, FirstTripleLanes()),
                     _mm_and_si128(_mm_srli_epi64(groups, 8), PackedSecondTripleLanes()));
    return _mm_or_si128(_mm_and_si128(halves, LowSixByteLanes()),
                        _mm_srli_si128(_mm_andnot_si128(LowSixByteLanes(), halves), 2));
}

constexpr std::array<unsigned char, 256> BuildBitCounts() {
    std::array<unsigned char, 256> counts{};
    for (size_t i = 1; i < counts.size(); ++i) {
        counts[i] = static_cast<unsigned char>(counts[i / 2] + (i & 1));
    }
    return counts;
}

// The count of set bits of every byte value.
inline constexpr std::array<unsigned char, 256> kBitCounts = BuildBitCounts();

// The count of set bits of a mask of up to 16 bits, from two table entries. Without a popcount
// instruction, __builtin_popcount becomes a library call, which costs more.
constexpr int32_t CountBits16(unsigned bits) {
    return kBitCounts[bits & 0xFFu] + kBitCounts[bits >> 8];
}

}  // namespace codec
