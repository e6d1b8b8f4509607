// URLCharDecode's SSE2 kernels: the block mask of percent signs, the digit rule 16 bytes at a
// time, the block kernels and DecodePathOf, which chooses a kernel for each block. Each kernel
// does the byte steps' work over the bytes that it consumes, and states its contract beside it.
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

// Bit i is set when byte i of block is a percent sign.
inline unsigned PercentSignBits(Block block) { return LaneBits(PercentSignLanes(block)); }

// The lanes whose folded byte (c & kDigitFold) lies below kFirstLetterDigit. The digit rule
// reads those bytes as decimal digits.
inline Block DecimalDigitLanes(Block folded) {
    return _mm_cmpeq_epi8(_mm_subs_epu8(folded, Splat(kFirstLetterDigit - 1)), _mm_setzero_si128());
}

// Each lane's value as a hex digit (HexDigitToValue), by the digit rule.
inline Block HexDigitsToValues(Block digits) {
    const Block folded = _mm_and_si128(digits, Splat(kDigitFold));
    return Blend(DecimalDigitLanes(folded), _mm_and_si128(folded, Splat(0x0F)),
                 _mm_sub_epi8(folded, Splat(kLetterDigitOffset)));
}

// Each lane's value as a hex digit, times 16, modulo 256: what a first digit adds to its
// escape's byte. Only the value's low four bits matter. Where the folded byte lies below
// kFirstLetterDigit, they are the byte's own low four bits; elsewhere they are those of the
// byte plus 9. That holds because 9 equals -kLetterDigitOffset modulo 16, and the fold clears
// bit 5, which lies above the low four bits.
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

// Lane i: the byte of an escape whose percent sign would be in[i], that is EscapeByte of in[i + 1]
// and in[i + 2]. It reads in[1] to in[17].
inline Block EscapeBytesAt(const unsigned char* in) {
    return EscapeBytesOf(LoadBlock(in + 1), LoadBlock(in + 2));
}

// The mask of the digits of the escapes whose percent signs are at the bits of starts: the two
// lanes after each. Bits 16 and 17 stand for lanes 0 and 1 of the next block.
constexpr unsigned EscapeDigitBits(unsigned starts) { return (starts << 1) | (starts << 2); }

// True when no percent sign at the bits of starts lies among the digits of another one's
// escape. Then each of them starts an escape of its own.
constexpr bool HasNoPercentSignAmongDigits(unsigned starts) {
    return (starts & EscapeDigitBits(starts)) == 0;
}

// How many digits a carry marks: 0, 1 or 2. A carry is a mask of bits, bit i for lane i, of the
// digits at the start of a block that belong to an escape of the block before: 0 for none, 1
// for lane 0, or 3 for lanes 0 and 1.
constexpr int32_t CarriedDigits(unsigned carry) {
    return static_cast<int32_t>(carry - (carry >> 1));
}

// The carry into the next block when the tokens of a block end `past` bytes past its end.
constexpr unsigned CarryOf(int32_t past) { return (1u << past) - 1; }

constexpr int kHalfLanes = 8;
constexpr int kHalfMoveCount = 3;  // moves by 1, 2 and 4 lanes

// How a half block's kept bytes close up, for the mask of the digits among its 8 lanes. A kept
// byte goes down by the count of digits before it, in up to three moves: by 1, 2 and 4 lanes, by
// the bits of that count. moves[k] marks with all-ones bytes the lanes that move k brings a byte
// into. For example, here is a half whose lane 0 holds a digit carried from the block before,
// and whose percent signs hold their escapes' bytes:
//   lane                 0  1  2  3  4  5  6  7
//   bytes                1  A  4  1  B  4  2  z
//   moved down by           1        3        5  (the digits before each kept byte)
//   after the move by 1  A  A  4  B  B  4  z  z  (into lanes 0, 3 and 6)
//   after the move by 2  A  B  4  B  B  4  z  z  (into lane 1)
//   after the move by 4  A  B  z  B  B  4  z  z  (into lane 2): the kept bytes are A B z
// The moves never collide. Two kept bytes i < j have more lanes between them than digits, and
// that also holds for the part of each count moved so far. So after each move the kept bytes
// stand in order, each in a lane of its own. A lane that a byte leaves and none enters keeps
// its copy. Such copies, and the digits, all end up past the kept bytes.
// kept is the count of the half's kept bytes: the high half's output starts that many bytes
// after the low half's. A row is 32 bytes, so that a row never straddles two cache lines.
struct alignas(32) HalfCloseUp {
    uint64_t moves[kHalfMoveCount];
    int32_t kept;
};

constexpr HalfCloseUp HalfCloseUpOf(unsigned digits) {
    HalfCloseUp close_up = {};
    int at[kHalfLanes] = {};
    for (int lane = 0; lane < kHalfLanes; ++lane) at[lane] = lane;
    for (int move = 0; move < kHalfMoveCount; ++move) {
        for (int lane = 0; lane < kHalfLanes; ++lane) {
            const int down = std::popcount(digits & ((1u << lane) - 1));
            if ((digits >> lane & 1u) != 0 || (down >> move & 1) == 0) continue;
            at[lane] -= 1 << move;
            close_up.moves[move] |= uint64_t{0xFF} << (8 * at[lane]);
        }
    }
    close_up.kept = kHalfLanes - std::popcount(digits);
    return close_up;
}

constexpr std::array<HalfCloseUp, 256> BuildHalfCloseUps() {
    std::array<HalfCloseUp, 256> table{};
    for (unsigned digits = 0; digits < 256; ++digits) table[digits] = HalfCloseUpOf(digits);
    return table;
}

// The close-up of a half block for each mask of its digits (HalfCloseUpOf).
inline constexpr std::array<HalfCloseUp, 256> kHalfCloseUps = BuildHalfCloseUps();

// Move `move` of the low half's close-up and the high half's, as one Block that marks lanes.
template <int move>
Block MoveLanes(const HalfCloseUp& low, const HalfCloseUp& high) {
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const Block*>(&low.moves[move])),
                              _mm_loadl_epi64(reinterpret_cast<const Block*>(&high.moves[move])));
}

// One move in each half of bytes: each lane that lanes marks receives the byte 2^move lanes
// above it in its half, and the other lanes keep theirs.
template <int move>
Block MoveWithinHalves(Block bytes, Block lanes) {
    const Block moved = _mm_srli_epi64(bytes, 8 << move);
    return _mm_xor_si128(bytes, _mm_and_si128(lanes, _mm_xor_si128(moved, bytes)));
}

// The contract of the decoder's two block kernels, DecodeCompactBlock and its scalar twin
// DecodeBytewiseBlock. Each reads its block and the two bytes after it, the digits of an
// escape that starts in its last two lanes. Each appends a byte for each token that starts in
// the block, 16 at most, and stores nothing past them.
constexpr KernelContract kDecodeBlockKernel = {kBlockBytes + 2, kBlockBytes, 0};

// Both kernels consume the block's 16 bytes. *carry is the mask of the digits at the block's
// start that belong to an escape of the block before; that block appended their byte. The
// kernels set *carry to the mask of the digits of their block's last escape that lie in the next
// block.

// DecodeCompactBlock takes a block in which each percent sign outside the carried digits starts
// an escape of its own (HasNoPercentSignAmongDigits), plain blocks among them. It puts each
// escape's byte in its percent sign's lane, and it moves each kept byte down past the digits
// before it in its half (kHalfCloseUps). Each half goes out with one 8-byte store, the high half
// where the low half's output ends. Its caller loads the block, its percent signs as marked
// lanes and as a mask, and its escape bytes (EscapeBytesAt), so that no load waits for the
// kernel of the block before.
inline Progress DecodeCompactBlock(Block block, Block percent_lanes, unsigned percent,
                                   Block escapes, unsigned* carry, unsigned char* out) {
    const unsigned digits = EscapeDigitBits(percent & ~*carry) | *carry;
    const HalfCloseUp& low = kHalfCloseUps[digits & 0xFFu];
    const HalfCloseUp& high = kHalfCloseUps[digits >> kHalfLanes & 0xFFu];
    Block bytes = Blend(percent_lanes, escapes, block);
    bytes = MoveWithinHalves<0>(bytes, MoveLanes<0>(low, high));
    bytes = MoveWithinHalves<1>(bytes, MoveLanes<1>(low, high));
    bytes = MoveWithinHalves<2>(bytes, MoveLanes<2>(low, high));
    _mm_storel_epi64(reinterpret_cast<Block*>(out), bytes);
    _mm_storeh_pi(reinterpret_cast<__m64*>(out + low.kept), _mm_castsi128_ps(bytes));
    // The carry out comes from lanes 14 and 15 alone, which no carry in reaches. So the carry
    // out need not wait for the carry in, and no block's carry waits for the block before.
    *carry = EscapeDigitBits(percent) >> kBlockBytes;
    return {kBlockBytes, low.kept + high.kept};
}

// DecodeBytewiseBlock, the compact kernel's scalar twin, takes any block: it decodes the
// block's tokens one at a time. The block loop gives it the blocks with a percent sign among an
// escape's digits, which text hardly ever holds.
inline Progress DecodeBytewiseBlock(const unsigned char* in, unsigned* carry, unsigned char* out) {
    const unsigned char* at = in + CarriedDigits(*carry);
    const unsigned char* const end = in + kBlockBytes;
    unsigned char* const start = out;
    while (at < end) {
        if (*at == '%') {
            *out++ = EscapeByte(at[1], at[2]);
            at += kEscapeBytes;
        } else {
            *out++ = *at++;
        }
    }
    *carry = CarryOf(static_cast<int32_t>(at - end));
    return {kBlockBytes, static_cast<int32_t>(out - start)};
}

// Splits 96 bytes, six blocks, by their place modulo 3, each in order:
// - blocks 0 and 1 get the bytes at places 0, 3, 6, ..., 93;
// - blocks 2 and 3 get those at 1, 4, ..., 94;
// - blocks 4 and 5 get those at 2, 5, ..., 95.
// A round interleaves the first 48 bytes with the last 48, block j with block j + 3. It puts
// the byte at place p below 95 at place 2p mod 95, so five rounds put it at 32p mod 95. Since
// 32 * 3 = 96, which is 1 modulo 95, the byte at 3k + r goes to 32r + k. The first places:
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

// The escapes that one pass of DecodeChainBlock decodes at most, from 96 input bytes.
constexpr int32_t kChainEscapes = 2 * kBlockBytes;

// DecodeChainPass decodes the chain at in, up to kChainEscapes escapes, and returns how many
// escapes it decoded. It splits the 96 bytes into percent signs, first digits and second
// digits, tests the percent signs with one comparison and applies the digit rule 16 lanes at a
// time. It reads 96 bytes and stores 32.
constexpr KernelContract kDecodeChainPass = {kEscapeBytes * kChainEscapes, kChainEscapes, 0};

inline int32_t DecodeChainPass(const unsigned char* in, unsigned char* out) {
    Block blocks[6];
    for (ptrdiff_t j = 0; j < 6; ++j) blocks[j] = LoadBlock(in + kBlockBytes * j);
    SplitByThrees(blocks);
    const uint32_t percent = PercentSignBits(blocks[0]) | PercentSignBits(blocks[1]) << 16;
    for (ptrdiff_t half = 0; half < 2; ++half) {
        StoreBlock(out + kBlockBytes * half, EscapeBytesOf(blocks[2 + half], blocks[4 + half]));
    }
    return std::countr_zero(~percent);
}

// DecodeChainBlock takes a block that meets the chain's gate, where the chain's first pass fits
// (DecodePathOf). It decodes the chain one pass at a time while each pass is whole and the next
// one fits.
inline Progress DecodeChainBlock(const unsigned char* in, int32_t input_left, int32_t room,
                                 unsigned char* out) {
    Progress done = {0, 0};
    for (;;) {
        const int32_t escapes = DecodeChainPass(in + done.consumed, out + done.appended);
        if (escapes < kChainEscapes) {
            done.consumed += kEscapeBytes * escapes;
            done.appended += escapes;
            break;
        }
        // After a whole pass the progress grows by constants, so that the next pass's loads need
        // not wait for the count of escapes.
        done.consumed += kDecodeChainPass.input_read;
        done.appended += kChainEscapes;
        if (!Fits(kDecodeChainPass, input_left - done.consumed, room - done.appended)) break;
    }
    return done;
}

// A chain is a row of escapes with nothing between them. The chain's gate is the test that a
// block must meet before its chain goes to DecodeChainBlock: the block carries no digits in,
// and a chain of at least kChainGateEscapes escapes starts at its lane 0. A shorter chain costs
// less in DecodeCompactBlock. Of the ten escapes' percent signs, the first six lie in the block
// and the other four in the next.
constexpr int kChainGateEscapes = 10;

// The mask of the lanes that hold the percent signs of count escapes in a row from lane first.
// Lanes past the block are left out, and a negative first counts lanes before the block.
constexpr unsigned ChainPercentSignBits(int first, int count) {
    unsigned bits = 0;
    for (int k = 0; k < count; ++k) {
        const int lane = first + kEscapeBytes * k;
        if (lane >= 0 && lane < kBlockBytes) bits |= 1u << lane;
    }
    return bits;
}

// The masks of the gate's percent signs in the chain's block (kChainGateHere) and in the next
// (kChainGateNext).
constexpr unsigned kChainGateHere = ChainPercentSignBits(0, kChainGateEscapes);
constexpr unsigned kChainGateNext = ChainPercentSignBits(-kBlockBytes, kChainGateEscapes);
static_assert(kEscapeBytes * kChainGateEscapes <= 2 * kBlockBytes,
              "the gate's percent signs lie in a block and the next");
static_assert(kDecodeChainPass.input_read >= 2 * kBlockBytes,
              "the next block lies within the chain's input");

// The ways in which the decoder's block loop takes a block.
enum class DecodePath {
    kCompact,   // DecodeCompactBlock
    kBytewise,  // DecodeBytewiseBlock
    kChain,     // DecodeChainBlock
};

// For a block at in that meets the gate's part in its own lanes: true when the chain's first
// pass fits and the next block holds the gate's other percent signs. It loads the next block
// only when the pass fits, since the pass's input holds that block.
inline bool ChainGoesOn(const unsigned char* in, int32_t input_left, int32_t room) {
    return Fits(kDecodeChainPass, input_left, room) &&
           (PercentSignBits(LoadBlock(in + kBlockBytes)) & kChainGateNext) == kChainGateNext;
}

// The path for the block at in. percent is the block's mask of percent signs, and carry is the
// mask of the digits that it carries in. The input ends at input_end, the block's output goes to
// out, and the room ends at room_end. They hold what a block kernel needs, since the block loop
// asks only for a block that fits. DecodePathOf takes the ends rather than what is left, so that
// the block loop works out what is left only for a chain.
// Plain blocks take the compact path with no test of their own. A branch on the text
// mispredicts where the text changes, and on URL-like text, where few blocks are plain, such a
// branch costs more than the work it saves.
// One branch guards the chain. It lets through only a block that carries no digits in and holds
// the percent signs of six escapes in a row from lane 0 (kChainGateHere). Text other than long
// chains of escapes hardly ever holds such a block, so there the branch almost always goes the
// same way. Only a block that it lets through has the chain's fit tested and the next block
// loaded.
inline DecodePath DecodePathOf(const unsigned char* in, unsigned percent, unsigned carry,
                               const unsigned char* input_end, const unsigned char* out,
                               const unsigned char* room_end) {
    if ((((percent & kChainGateHere) ^ kChainGateHere) | carry) == 0) [[unlikely]] {
        if (ChainGoesOn(in, static_cast<int32_t>(input_end - in),
                        static_cast<int32_t>(room_end - out))) {
            return DecodePath::kChain;
        }
    }
    return HasNoPercentSignAmongDigits(percent & ~carry) ? DecodePath::kCompact
                                                         : DecodePath::kBytewise;
}

}  // namespace codec
