// URLCharDecode's SSE2 kernels: the block mask of percent signs, the digit rule 16 bytes at a
// time, and the block kernels that the decoder's block loop chooses from (DecodeEscapes, in
// decode_step.cpp). Each states its contract beside it, and does the byte steps' work over the
// bytes it consumes.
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

// The lanes whose folded byte (c & kDigitFold) lies below kFirstLetterDigit, which the digit rule
// reads as a decimal digit.
inline Block DecimalDigitLanes(Block folded) {
    return _mm_cmpeq_epi8(_mm_subs_epu8(folded, Splat(kFirstLetterDigit - 1)), _mm_setzero_si128());
}

// Each lane's value as a hex digit (HexDigitToValue), by the digit rule.
inline Block HexDigitsToValues(Block digits) {
    const Block folded = _mm_and_si128(digits, Splat(kDigitFold));
    return Blend(DecimalDigitLanes(folded), _mm_and_si128(folded, Splat(0x0F)),
                 _mm_sub_epi8(folded, Splat(kLetterDigitOffset)));
}

// Each lane's value as a hex digit, times 16, modulo 256: what a first digit adds to its escape's
// byte. Only the value's low four bits count. With u = c & kDigitFold, they are c's own where u
// lies below kFirstLetterDigit, and those of c + 9 elsewhere. That is so because 9 is
// -kLetterDigitOffset modulo 16, and the fold clears bit 5, above the low four.
inline Block HexDigitsToHighNibbles(Block digits) {
    const Block decimal = DecimalDigitLanes(_mm_and_si128(digits, Splat(kDigitFold)));
    const Block nibbles =
        _mm_add_epi8(digits, _mm_andnot_si128(decimal, Splat((16 - kLetterDigitOffset % 16) % 16)));
    return _mm_and_si128(_mm_slli_epi16(nibbles, 4), Splat(0xF0));
}

// Lane i: EscapeByte of first[i] and second[i].
inline Block EscapeBytesOf(Block first, Block second) {
    return _mm_add_epi8(HexDigitsToHighNibbles(first), HexDigitsToValues(second));
}

// Lane i: the byte of an escape whose percent sign is in[i] (EscapeByte of in[i + 1] and
// in[i + 2]), whatever in[i] is. Reads in[1] to in[17].
inline Block EscapeBytesAt(const unsigned char* in) {
    return EscapeBytesOf(LoadBlock(in + 1), LoadBlock(in + 2));
}

// The digits of the escapes that start in a block: the two lanes after each of its percent signs
// in starts. Bits 16 and 17 stand for lanes of the next block.
constexpr unsigned EscapeDigitBits(unsigned starts) { return (starts << 1) | (starts << 2); }

// True when no percent sign at the bits of starts stands among the digits of another's escape, so
// that each of them starts an escape of its own.
constexpr bool HasNoPercentSignAmongDigits(unsigned starts) {
    return (starts & EscapeDigitBits(starts)) == 0;
}

constexpr int kHalfLanes = 8;
constexpr int kHalfMoveCount = 3;  // moves by 1, 2 and 4 lanes

// The moves that close up the kept bytes of a half block, for the mask of the digits among its 8
// lanes. A kept byte goes down by the count of digits before it, in up to three moves: by 1, 2
// and 4 lanes, by the bits of that count. The entry holds a byte for each lane: its bit 7 - k is
// set where move k brings a byte into the lane. For example, a half whose lane 0 holds a digit
// carried from the block before, and whose percent signs hold their escapes' bytes:
//   lane                 0  1  2  3  4  5  6  7
//   bytes                1  A  4  1  B  4  2  z
//   moved down by           1        3        5  (the digits before each kept byte)
//   after the move by 1  A  A  4  B  B  4  z  z  (into lanes 0, 3 and 6)
//   after the move by 2  A  B  4  B  B  4  z  z  (into lane 1)
//   after the move by 4  A  B  z  B  B  4  z  z  (into lane 2): the kept bytes are A B z
// The moves never collide. Two kept bytes i < j have more lanes between them than digits, and
// that holds for the part of each count moved so far too. So after each move the kept bytes stand
// in order, each in a lane of its own. A lane that a byte leaves and none enters keeps its copy;
// such copies, and the digits, all end up past the kept bytes.
constexpr uint64_t HalfMovesOf(unsigned digits) {
    uint64_t moves = 0;
    int at[kHalfLanes] = {};
    for (int lane = 0; lane < kHalfLanes; ++lane) at[lane] = lane;
    for (int move = 0; move < kHalfMoveCount; ++move) {
        for (int lane = 0; lane < kHalfLanes; ++lane) {
            const int down = std::popcount(digits & ((1u << lane) - 1));
            if ((digits >> lane & 1u) != 0 || (down >> move & 1) == 0) continue;
            at[lane] -= 1 << move;
            moves |= uint64_t{0x80u >> move} << (8 * at[lane]);
        }
    }
    return moves;
}

constexpr std::array<uint64_t, 256> BuildHalfMoves() {
    std::array<uint64_t, 256> table{};
    for (unsigned digits = 0; digits < 256; ++digits) table[digits] = HalfMovesOf(digits);
    return table;
}

// The moves of a half block for each mask of its digits (HalfMovesOf).
inline constexpr std::array<uint64_t, 256> kHalfMoves = BuildHalfMoves();

// One move of each half of bytes. Each lane whose byte in *moves has bit 7 set takes the byte
// 2^move lanes up in its half; the others keep theirs. Then it doubles each byte of *moves, which
// brings the next move's bit to bit 7.
template <int move>
Block MoveWithinHalves(Block bytes, Block* moves) {
    const Block entered = _mm_cmplt_epi8(*moves, _mm_setzero_si128());
    *moves = _mm_add_epi8(*moves, *moves);
    return Blend(entered, _mm_srli_epi64(bytes, 8 << move), bytes);
}

// DecodeMixedBlock: a block whose percent signs outside the digits carried into it each start an
// escape of their own (IsMixedBlock). Each kept byte goes down past the digits before it within
// its half (kHalfMoves): a plain byte, or an escape's byte in its percent sign's lane. Each half
// goes out in one 8-byte store, the high half where the low half's output ends, so the stores end
// at most a block past the output's start, its most output.
// - Its caller loads what it takes: the block, its percent signs as lanes and as bits, and the
//   escape bytes (EscapeBytesAt, which reads to in[17]). So no load waits for a block's result.
// - It consumes the block's 16 bytes, and appends the bytes of the escapes that start in it. The
//   digits carried into it belong to the block before. The digits of its last escape that lie in
//   the next block, it passes on: *carry then marks their lanes there, none, lane 0, or lanes 0
//   and 1.
// Its blocks are by the mask of their percent signs outside the carried digits.
constexpr KernelContract kDecodeMixedKernel = {kBlockBytes + 2, kBlockBytes, 0,
                                               HasNoPercentSignAmongDigits};

// True when DecodeMixedBlock takes the block with percent signs at the bits of percent, after the
// digits carried into it at the bits of carry: none, lane 0, or lanes 0 and 1.
constexpr bool IsMixedBlock(unsigned percent, unsigned carry) {
    return kDecodeMixedKernel.takes(percent & ~carry);
}

// The digits that a carry marks: 0, 1 or 2.
constexpr int32_t CarriedDigits(unsigned carry) {
    return static_cast<int32_t>(carry - (carry >> 1));
}

inline BlockStep DecodeMixedBlock(Block block, Block percent_lanes, unsigned percent, Block escapes,
                                  unsigned* carry, unsigned char* out) {
    const unsigned starts = percent & ~*carry;
    const unsigned digits = EscapeDigitBits(starts) | *carry;
    const unsigned low_digits = digits & 0xFFu;
    const unsigned high_digits = digits >> kHalfLanes & 0xFFu;
    Block moves = _mm_unpacklo_epi64(
        _mm_loadl_epi64(reinterpret_cast<const Block*>(&kHalfMoves[low_digits])),
        _mm_loadl_epi64(reinterpret_cast<const Block*>(&kHalfMoves[high_digits])));
    Block bytes = Blend(percent_lanes, escapes, block);
    bytes = MoveWithinHalves<0>(bytes, &moves);
    bytes = MoveWithinHalves<1>(bytes, &moves);
    bytes = MoveWithinHalves<2>(bytes, &moves);
    const int32_t low = kHalfLanes - CountBits16(low_digits);
    const int32_t high = kHalfLanes - CountBits16(high_digits);
    _mm_storel_epi64(reinterpret_cast<Block*>(out), bytes);
    _mm_storeh_pi(reinterpret_cast<__m64*>(out + low), _mm_castsi128_ps(bytes));
    *carry = digits >> kBlockBytes;
    return {kBlockBytes, low + high};
}

// The escapes that DecodeDenseBlock takes at once, from 96 input bytes in six blocks.
constexpr int32_t kDenseEscapes = 2 * kBlockBytes;

// A run of escapes goes to DecodeDenseBlock when it starts in one of a block's first kRunStarts
// lanes and holds at least kRunGateEscapes escapes: a shorter one costs less where it stands.
constexpr int kRunStarts = 3;
constexpr int kRunGateEscapes = 10;
static_assert(kRunStarts - 1 + kEscapeBytes * (kRunGateEscapes - 1) < 2 * kBlockBytes,
              "the gate's percent signs lie in a block and the next");

// The percent signs of escapes in a row, count of them from lane first: a mask of a block's lanes.
// Lanes past the block are left out, and a negative first counts lanes before it.
constexpr unsigned PercentSignsOfRunBits(int first, int count) {
    unsigned bits = 0;
    for (int k = 0; k < count; ++k) {
        const int lane = first + kEscapeBytes * k;
        if (lane >= 0 && lane < kBlockBytes) bits |= 1u << lane;
    }
    return bits;
}

// The percent signs of kRunGateEscapes escapes in a row from lane first, in its block and in the
// next. A block whose first escapes are a run of that many has all of them.
struct RunGate {
    unsigned here;
    unsigned next;
};

constexpr std::array<RunGate, kRunStarts + 1> BuildRunGates() {
    std::array<RunGate, kRunStarts + 1> gates{};
    for (int first = 0; first < kRunStarts; ++first) {
        gates[static_cast<size_t>(first)] = {
            PercentSignsOfRunBits(first, kRunGateEscapes),
            PercentSignsOfRunBits(first - kBlockBytes, kRunGateEscapes)};
    }
    gates[kRunStarts] = {~0u, ~0u};
    return gates;
}

// The run gate of each lane where a run may start. The one more at kRunStarts, for a run that
// starts later or no percent sign at all, passes no block. So a lookup at the lesser of the first
// percent sign's lane and kRunStarts needs no branch.
inline constexpr std::array<RunGate, kRunStarts + 1> kRunGates = BuildRunGates();

// The run gate of a block with percent signs at the bits of percent.
constexpr const RunGate& RunGateOf(unsigned percent) {
    return kRunGates[static_cast<size_t>(std::countr_zero(percent | 1u << kRunStarts))];
}

// The run gate's test on a block with percent signs at the bits of percent: true when the block
// may open a run, whatever the next block holds.
constexpr bool MayOpenEscapeRun(unsigned percent) {
    const unsigned here = RunGateOf(percent).here;
    return (percent & here) == here;
}

// The rest of the run gate's test, on the next block, with percent signs at the bits of next.
constexpr bool RunGoesOnInto(unsigned percent, unsigned next) {
    const unsigned gate = RunGateOf(percent).next;
    return (next & gate) == gate;
}

// The blocks that DecodeDenseBlock takes: true when a block's first escapes are a run that the
// gate passes, by the percent signs of the block (bits 0-15) and the next (bits 16-31). The block
// loop makes the two tests apart, since only a kernel that fits may load the next block.
constexpr bool OpensEscapeRun(unsigned percent) {
    const unsigned here = percent & kAllLanesBits;
    return MayOpenEscapeRun(here) && RunGoesOnInto(here, percent >> kBlockBytes);
}

// Splits 96 bytes, six blocks, by their place modulo 3, each in order:
// - blocks 0 and 1 get the bytes at places 0, 3, 6, ..., 93;
// - blocks 2 and 3 get those at 1, 4, ..., 94;
// - blocks 4 and 5 get those at 2, 5, ..., 95.
// A round interleaves the first 48 bytes with the last 48, block j with block j + 3. It moves the
// byte at place p below 95 to 2p mod 95, so five rounds move it to 32p mod 95. Since 32 * 3 = 96,
// which is 1 modulo 95, the byte at 3k + r goes to 32r + k. The first places:
//   after round   place 0  1  2  3  4  5  6  7 ... holds byte
//   1                   0 48  1 49  2 50  3 51
//   2                   0 24 48 72  1 25 49 73
//   3                   0 12 24 36 48 60 72 84
//   4                   0  6 12 18 24 30 36 42
//   5                   0  3  6  9 12 15 18 21      (places 32 on: 1 4 7 ..., 64 on: 2 5 8 ...)
inline void SplitByThrees(Block blocks[6]) {
    for (int round = 0; round < 5; ++round) {
        const Block before[6] = {blocks[0], blocks[1], blocks[2], blocks[3], blocks[4], blocks[5]};
        for (ptrdiff_t j = 0; j < 3; ++j) {
            blocks[2 * j] = _mm_unpacklo_epi8(before[j], before[j + 3]);
            blocks[2 * j + 1] = _mm_unpackhi_epi8(before[j], before[j + 3]);
        }
    }
}

// DecodeDenseBlock: up to 32 escapes in a row from in, a run that its gate passes (OpensEscapeRun)
// from the run's first percent sign. It reads 96 bytes and stores 32, its most output. It splits
// their percent signs, first digits and second digits into blocks of their own, and tests the
// percent signs with one comparison and applies the digit rule 16 lanes at a time. It counts the
// escapes before the first three-byte group that does not start with a percent sign. Its blocks
// are by the mask of the percent signs of the block where the run starts and the next.
constexpr KernelContract kDecodeDenseKernel = {kEscapeBytes * kDenseEscapes, kDenseEscapes, 0,
                                               OpensEscapeRun};

inline BlockStep DecodeDenseBlock(const unsigned char* in, unsigned char* out) {
    Block blocks[6];
    for (ptrdiff_t j = 0; j < 6; ++j) blocks[j] = LoadBlock(in + kBlockBytes * j);
    SplitByThrees(blocks);
    const uint32_t percent = PercentSignBits(blocks[0]) | PercentSignBits(blocks[1]) << 16;
    for (ptrdiff_t half = 0; half < 2; ++half) {
        StoreBlock(out + kBlockBytes * half, EscapeBytesOf(blocks[2 + half], blocks[4 + half]));
    }
    const int32_t escapes = std::countr_zero(~percent);
    return {kEscapeBytes * escapes, escapes};
}

}  // namespace codec
