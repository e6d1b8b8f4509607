// URLCharDecode's SSE2 kernels: the block mask of percent signs, the digit rule 16 bytes at a
// time, and the block kernels that the decoder's block loop chooses from (sse2_block.h tells
// when). Each states its needs beside it; its scalar twin is the byte step, over the bytes it
// consumed. Every kernel takes a block that starts with a whole token, a byte or an escape.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "block_driver.h"
#include "byte_rules.h"
#include "sse2_block.h"

namespace codec {

inline Block PercentSignLanes(Block block) { return EqualLanes(block, '%'); }

// Bit i set when byte i of block is a percent sign.
inline unsigned PercentSignBits(Block block) { return LaneBits(PercentSignLanes(block)); }

// Each lane's value as a hex digit (HexDigitToValue), by the digit rule.
inline Block HexDigitsToValues(Block digits) {
    const Block folded = _mm_and_si128(digits, Splat(kDigitFold));
    const Block below =
        _mm_cmpeq_epi8(_mm_subs_epu8(folded, Splat(kFirstLetterDigit - 1)), _mm_setzero_si128());
    return SelectLanes(below, _mm_and_si128(folded, Splat(0x0F)),
                       _mm_sub_epi8(folded, Splat(kLetterDigitOffset)));
}

// Lane i: the byte of an escape whose percent sign is in[i] (EscapeByte of in[i + 1] and
// in[i + 2]), whatever in[i] is. Reads in[1] to in[17].
inline Block EscapeBytesAt(const unsigned char* in) {
    const Block first = HexDigitsToValues(LoadBlock(in + 1));
    const Block second = HexDigitsToValues(LoadBlock(in + 2));
    return _mm_add_epi8(_mm_and_si128(_mm_slli_epi16(first, 4), Splat(0xF0)), second);
}

// The block kernels below take the block's escape bytes, EscapeBytesAt of the block, which their
// needs count in.

// DecodeSparseBlock: a block whose percent signs percent marks, at least one. The plain bytes
// before each escape go out in one block store, loaded where they start, and the escape's byte
// after them; a percent sign among an escape's digits starts no escape. Its last escape may end up
// to two bytes into the next block, so it consumes 16 to 18 bytes. Its loads start at byte 15 at
// the latest. A store of the plain bytes after an escape starts where they go and writes a block:
// at output byte 13 at the latest, after 12 plain bytes and an escape at byte 12, so its stores
// end 13 bytes past the most it outputs.
constexpr KernelNeeds kDecodeSparseNeeds = {2 * kBlockBytes - 1, kBlockBytes, 13};

inline BlockStep DecodeSparseBlock(const unsigned char* in, unsigned percent, Block escapes,
                                   unsigned char* out) {
    unsigned char* const start = out;
    int32_t written = 0;  // input bytes of the block already decoded
    alignas(16) unsigned char escape_bytes[kBlockBytes];
    StoreBlock(escape_bytes, escapes);
    do {
        const int32_t at = std::countr_zero(percent);
        percent &= ~(7u << at);  // the escape's digits start no escape
        CopyBlock(out, in + written);
        out += at - written;
        *out++ = escape_bytes[at];
        written = at + 3;
    } while (percent != 0);
    if (written < kBlockBytes) {
        CopyBlock(out, in + written);
        out += kBlockBytes - written;
    }
    return {written < kBlockBytes ? kBlockBytes : written, static_cast<int32_t>(out - start)};
}

// From this many escapes in a block, each at least three bytes after the last, so that each
// percent sign starts an escape, DecodeSpacedEscapes pays.
constexpr int32_t kSpacedEscapes = 3;

// True when percent marks kSpacedEscapes or more percent signs, each at least three bytes after
// the last.
constexpr bool AreSpacedEscapes(unsigned percent) {
    return (percent & ((percent << 1) | (percent << 2))) == 0 &&
           CountBits16(percent) >= kSpacedEscapes;
}

// Moves each byte of bytes whose lane in shifts has the bit step down by step lanes.
template <int step>
Block ShiftMarked(Block bytes, Block shifts) {
    const Block moving = EqualLanes(_mm_and_si128(shifts, Splat(step)), step);
    return _mm_or_si128(_mm_andnot_si128(moving, bytes),
                        _mm_srli_si128(_mm_and_si128(moving, bytes), step));
}

// DecodeSpacedEscapes: the block, whose spaced percent signs percent marks (AreSpacedEscapes).
// Every kept byte, a plain byte or an escape's byte in its percent sign's lane, moves down past
// the digits before it in one block, written with one store; the last escape's digits may reach
// two bytes into the next block. An example, with "." for a zero lane:
//   block          a  %  4  1  b  c  %  4  2  d  e  f  g  h  i  j
//   bytes          a  A  .  .  b  c  B  .  .  d  e  f  g  h  i  j    escape bytes, digits zeroed
//   shifts         .  .  .  .  2  2  2  .  .  4  4  4  4  4  4  4    twice the percent signs before
//   moved by 2     a  A  b  c  B  .  .  .  .  d  e  f  g  h  i  j
//   moved by 4     a  A  b  c  B  d  e  f  g  h  i  j  .  .  .  .    (then by 8: none here)
// The moves never collide: shifts only grow along the block, and two kept bytes i < j have
// j - i > s(j) - s(i), the digits between them, so after each of the three moves, by the low
// bits of the shifts first, the kept bytes stand in order in lanes of their own, and a moved byte
// lands only on a zeroed lane.
// It reads the block and the two bytes after it, and its one store writes a block.
constexpr KernelNeeds kDecodeSpacedNeeds = {kBlockBytes + 2, kBlockBytes, 0};

inline BlockStep DecodeSpacedEscapes(Block block, unsigned percent, Block escapes,
                                     unsigned char* out) {
    const Block percent_lanes = PercentSignLanes(block);
    const Block digits =
        _mm_or_si128(_mm_slli_si128(percent_lanes, 1), _mm_slli_si128(percent_lanes, 2));
    Block bytes = _mm_or_si128(KeepLanes(percent_lanes, escapes),
                               _mm_andnot_si128(_mm_or_si128(percent_lanes, digits), block));
    Block shifts = _mm_slli_si128(_mm_and_si128(percent_lanes, Splat(2)), 1);
    shifts = _mm_add_epi8(shifts, _mm_slli_si128(shifts, 1));
    shifts = _mm_add_epi8(shifts, _mm_slli_si128(shifts, 2));
    shifts = _mm_add_epi8(shifts, _mm_slli_si128(shifts, 4));
    shifts = _mm_andnot_si128(digits, _mm_add_epi8(shifts, _mm_slli_si128(shifts, 8)));
    bytes = ShiftMarked<2>(bytes, shifts);
    shifts = ShiftMarked<2>(shifts, shifts);
    bytes = ShiftMarked<4>(bytes, shifts);
    shifts = ShiftMarked<4>(shifts, shifts);
    StoreBlock(out, ShiftMarked<8>(bytes, shifts));
    const unsigned digit_bits = (percent << 1) | (percent << 2);
    return {kBlockBytes + CountBits16(digit_bits >> kBlockBytes),
            kBlockBytes - CountBits16(digit_bits & 0xFFFFu)};
}

// DecodeDenseBlock: up to 16 escapes in a row from in. It writes 16 bytes, of which it counts
// those of the escapes before the first three-byte group that does not start with a percent sign;
// its last load reaches 4 bytes past the 16 escapes.
constexpr KernelNeeds kDecodeDenseNeeds = {3 * kPackedTriplesBytes + kBlockBytes, kBlockBytes, 0};

// Each load holds four escapes, "%" Xk Yk, in bytes 0-11:
//   load g         %  X0 Y0 %  X1 Y1 %  X2 Y2 %  X3 Y3 x  x  x  x     (escapes 4g to 4g + 3)
//   SpreadTriples  %  X0 Y0 .  %  X1 Y1 .  %  X2 Y2 .  %  X3 Y3 .     (an escape a 32-bit lane)
//   percent        FF .  .  .  FF .  .  .  ...                        (where byte 0 is "%")
//   values >> 8    x0 y0 .  .  x1 y1 .  .  ...                        (the digits' values)
//   x << 4 + y     b0 .  .  .  b1 .  .  .  ...                        (16-bit sum, masked)
// The four groups' lanes pack, 32 bits to 16 to 8, into the 16 escape bytes, as the percent lanes
// do into the 16 bits of which the leading ones count the escapes.
inline BlockStep DecodeDenseBlock(const unsigned char* in, unsigned char* out) {
    const Block low_byte = _mm_set1_epi32(0xFF);
    Block bytes[4];
    Block percent[4];
    for (ptrdiff_t group = 0; group < 4; ++group) {
        const Block lanes = SpreadTriples(LoadBlock(in + kPackedTriplesBytes * group));
        percent[group] = _mm_and_si128(PercentSignLanes(lanes), low_byte);
        const Block values = _mm_srli_epi32(HexDigitsToValues(lanes), 8);
        bytes[group] = _mm_and_si128(
            _mm_add_epi16(_mm_slli_epi16(values, 4), _mm_srli_epi16(values, 8)), low_byte);
    }
    const auto pack = [](const Block* lanes) {
        return _mm_packus_epi16(_mm_packs_epi32(lanes[0], lanes[1]),
                                _mm_packs_epi32(lanes[2], lanes[3]));
    };
    StoreBlock(out, pack(bytes));
    const int32_t escapes = std::countr_zero(LaneBits(pack(percent)) ^ 0x1FFFFu);
    return {3 * escapes, escapes};
}

// A run of escapes goes to DecodeDenseBlock when it starts in one of a block's first kRunStarts
// lanes and holds at least kRunGateEscapes escapes: a shorter one costs less where it stands.
constexpr int kRunStarts = 3;
constexpr int kRunGateEscapes = 10;
static_assert(kRunStarts - 1 + 3 * (kRunGateEscapes - 1) < 2 * kBlockBytes,
              "the gate's percent signs lie in a block and the next");

// The percent signs of kRunGateEscapes escapes in a row from lane first, in its block and in the
// next; with them, the block's first escapes are a run of that many.
struct RunGate {
    unsigned here;
    unsigned next;
};

constexpr std::array<RunGate, kRunStarts> BuildRunGates() {
    std::array<RunGate, kRunStarts> gates{};
    for (int first = 0; first < kRunStarts; ++first) {
        gates[static_cast<size_t>(first)] = {EveryNthBit(first, 3, kRunGateEscapes),
                                             EveryNthBit(first - kBlockBytes, 3, kRunGateEscapes)};
    }
    return gates;
}

// The run gate of each lane where a run may start.
inline constexpr std::array<RunGate, kRunStarts> kRunGates = BuildRunGates();

}  // namespace codec
