// What the two run steps share: the driver that runs a method's blocks and byte steps up to the
// frame's next growth, and every SSE2 part of the codec (16-byte loads and stores, each method's
// block mask, and hex digits worked out 16 at a time). The codec's only x86-specific code is here.
//
// A run step goes through its input in 16-byte blocks wherever the room before the frame's next
// growth holds a block's exact output (from its mask: 16 bytes and 2 more for each escaped byte,
// or 16 less 2 for each escape) and the reach of its stores, so no byte needs a growth test of
// its own there, and every byte step that the block stands for would have run:
// - a block with nothing to change goes out in one store;
// - an escape in a block is handled where it stands: the plain bytes before it go out in one
//   block store, its output follows them, and the block goes on right after the escape;
// - a decoder's block of three or more escapes at least three bytes apart goes out in one store:
//   each escape's byte computed in its lane, each byte then moved down past the digits before it;
// - a dense stretch, where every byte is escaped or "%XX" follows "%XX", goes through SSE2
//   arithmetic whole: 16 input bytes to 48 bytes of "%XX", or 16 escapes to their 16 bytes.
// In the last block before a growth and in the input's last bytes, the byte step runs, one byte
// or escape at a time.
#pragma once

#include <emmintrin.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "url_codec.h"

namespace codec {

constexpr int32_t kBlockBytes = 16;

// How far past a block's output its stores may reach: a block store that starts inside it.
constexpr int32_t kStoreReach = kBlockBytes;

// kBlockBytes bytes held in one SSE2 register.
using Block = __m128i;

// Loads and stores of a block at any address, aligned or not.
inline Block LoadBlock(const unsigned char* in) {
    return _mm_loadu_si128(reinterpret_cast<const Block*>(in));
}

inline void StoreBlock(unsigned char* out, Block block) {
    _mm_storeu_si128(reinterpret_cast<Block*>(out), block);
}

// Copies the block at in to out.
inline void CopyBlock(unsigned char* out, const unsigned char* in) {
    StoreBlock(out, LoadBlock(in));
}

inline Block Splat(int byte) { return _mm_set1_epi8(static_cast<char>(byte)); }

// The same 64-bit value in both halves of a block.
inline Block Splat64(uint64_t value) { return _mm_set1_epi64x(static_cast<int64_t>(value)); }

// The bit of each byte of a block as a 16-bit mask, bit i for byte i.
inline unsigned ByteMask(Block bytes) { return static_cast<unsigned>(_mm_movemask_epi8(bytes)); }

// All ones in each byte from low to high; adding moves low to -128, so that one signed
// comparison tests both ends.
inline Block InRange(Block bytes, int low, int high) {
    return _mm_cmplt_epi8(_mm_add_epi8(bytes, Splat(0x80 - low)), Splat(0x80 + high - low + 1));
}

// All ones in each byte of the block that is among the 73 that encoding copies unchanged: the
// letters, "'" to "9" but "/", and "!", "$" and "_".
inline Block UnreservedBytes(Block block) {
    const Block letter = InRange(_mm_or_si128(block, Splat(0x20)), 'a', 'z');
    const Block mark_or_digit =
        _mm_andnot_si128(_mm_cmpeq_epi8(block, Splat('/')), InRange(block, '\'', '9'));
    const Block single = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(block, Splat('!')), _mm_cmpeq_epi8(block, Splat('$'))),
        _mm_cmpeq_epi8(block, Splat('_')));
    return _mm_or_si128(_mm_or_si128(letter, mark_or_digit), single);
}

// Bit i set when byte i of the block is not among the 73 that encoding copies unchanged.
inline unsigned EscapedByteMask(Block block) { return ByteMask(UnreservedBytes(block)) ^ 0xFFFFu; }

// Bit i set when byte i of the block is a percent sign.
inline unsigned PercentSignMask(Block block) { return ByteMask(_mm_cmpeq_epi8(block, Splat('%'))); }

// The bytes the output may still grow by before the frame's growth test fires: the frame runs a
// step only while this is above 0, so a step may start at any count from 1 up.
inline int32_t RoomBeforeGrowth(const WorkBuffer* output) {
    return output->capacity - kWorkBufferHeadroom - output->length;
}

// Each byte's hex digit value by the digit rule of url_codec.h.
inline Block HexDigitValues(Block bytes) {
    const Block folded = _mm_and_si128(bytes, Splat(0xDF));
    const Block below = _mm_cmpeq_epi8(_mm_subs_epu8(folded, Splat(0x19)), _mm_setzero_si128());
    return _mm_or_si128(_mm_and_si128(below, _mm_and_si128(folded, Splat(0x0F))),
                        _mm_andnot_si128(below, _mm_sub_epi8(folded, Splat(0x37))));
}

// Byte i: the byte that an escape starting at in[i] gives. Reads in[1] to in[17].
inline Block EscapeBytesAt(const unsigned char* in) {
    const Block first = HexDigitValues(LoadBlock(in + 1));
    const Block second = HexDigitValues(LoadBlock(in + 2));
    return _mm_add_epi8(_mm_and_si128(_mm_slli_epi16(first, 4), Splat(0xF0)), second);
}

// Copies whole blocks from in to out, up to limit bytes, and stops at the first block in which
// special_mask finds a byte that needs a change; returns the count of bytes copied.
template <typename SpecialMask>
int32_t CopyPlainBlocks(const unsigned char* in, unsigned char* out, int32_t limit,
                        SpecialMask special_mask) {
    int32_t copied = 0;
    while (copied + kBlockBytes <= limit) {
        const Block block = LoadBlock(in + copied);
        if (special_mask(block) != 0) break;
        StoreBlock(out + copied, block);
        copied += kBlockBytes;
    }
    return copied;
}

// Upper-case hex digits of values 0 to 15.
inline Block HexDigits(Block values) {
    const Block past_nine = _mm_and_si128(_mm_cmpgt_epi8(values, Splat(9)), Splat('A' - '0' - 10));
    return _mm_add_epi8(_mm_add_epi8(values, Splat('0')), past_nine);
}

// Masks of three-byte groups: bytes 0-2 of each half, a second group packed after them (bytes
// 3-5) or at the start of the half's second lane (bytes 4-6); and bytes 0-5 of the low half.
inline Block FirstTriples() { return Splat64(0x0000000000FFFFFFull); }
inline Block PackedSecondTriples() { return Splat64(0x0000FFFFFF000000ull); }
inline Block SpreadSecondTriples() { return Splat64(0x00FFFFFF00000000ull); }
inline Block LowSixBytes() { return _mm_set_epi64x(0, 0x0000FFFFFFFFFFFFll); }

// Four three-byte groups, one at the start of each 32-bit lane, packed into bytes 0-11.
inline Block PackTriples(Block lanes) {
    const Block halves =
        _mm_or_si128(_mm_and_si128(lanes, FirstTriples()),
                     _mm_and_si128(_mm_srli_epi64(lanes, 8), PackedSecondTriples()));
    return _mm_or_si128(_mm_and_si128(halves, LowSixBytes()),
                        _mm_srli_si128(_mm_andnot_si128(LowSixBytes(), halves), 2));
}

// The inverse: the four three-byte groups of bytes 0-11, one at the start of each 32-bit lane,
// with a zero byte after each.
inline Block SpreadTriples(Block packed) {
    const Block halves = _mm_or_si128(_mm_and_si128(packed, LowSixBytes()),
                                      _mm_andnot_si128(LowSixBytes(), _mm_slli_si128(packed, 2)));
    return _mm_or_si128(_mm_and_si128(halves, FirstTriples()),
                        _mm_and_si128(_mm_slli_epi64(halves, 8), SpreadSecondTriples()));
}

// Writes the "%XX" of each byte of block, 48 bytes, at out; its stores reach 52 bytes.
inline void PutEscapedBlock(Block block, unsigned char* out) {
    const Block high = HexDigits(_mm_and_si128(_mm_srli_epi16(block, 4), Splat(0x0F)));
    const Block low = HexDigits(_mm_and_si128(block, Splat(0x0F)));
    const Block zero = _mm_setzero_si128();
    const Block percent_high[2] = {_mm_unpacklo_epi8(Splat('%'), high),
                                   _mm_unpackhi_epi8(Splat('%'), high)};
    const Block low_zero[2] = {_mm_unpacklo_epi8(low, zero), _mm_unpackhi_epi8(low, zero)};
    for (ptrdiff_t half = 0; half < 2; ++half) {
        StoreBlock(out + 24 * half,
                   PackTriples(_mm_unpacklo_epi16(percent_high[half], low_zero[half])));
        StoreBlock(out + 24 * half + 12,
                   PackTriples(_mm_unpackhi_epi16(percent_high[half], low_zero[half])));
    }
}

// Input bytes that DecodeEscapeRun reads: 16 three-byte groups and the rest of the last load.
constexpr int32_t kEscapeRunReach = 52;

// Decodes the escapes that follow each other from in, up to 16 of them: writes 16 bytes at out,
// of which as many count as the escapes found, and returns that count, the number of the 16
// three-byte groups at in that start with a percent sign before the first that does not.
inline int32_t DecodeEscapeRun(const unsigned char* in, unsigned char* out) {
    const Block low_byte = _mm_set1_epi32(0xFF);
    Block bytes[4];
    Block percent[4];
    for (ptrdiff_t group = 0; group < 4; ++group) {
        const Block lanes = SpreadTriples(LoadBlock(in + 12 * group));
        percent[group] = _mm_and_si128(_mm_cmpeq_epi8(lanes, Splat('%')), low_byte);
        // Each lane: the first digit's value in byte 0, the second's in byte 1.
        const Block values = _mm_srli_epi32(HexDigitValues(lanes), 8);
        bytes[group] = _mm_and_si128(
            _mm_add_epi16(_mm_slli_epi16(values, 4), _mm_srli_epi16(values, 8)), low_byte);
    }
    const auto pack = [](const Block* lanes) {
        return _mm_packus_epi16(_mm_packs_epi32(lanes[0], lanes[1]),
                                _mm_packs_epi32(lanes[2], lanes[3]));
    };
    StoreBlock(out, pack(bytes));
    return std::countr_zero(ByteMask(pack(percent)) ^ 0x1FFFFu);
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

// The count of set bits of a mask of up to 16 bits, from two table entries: the library call that
// __builtin_popcount becomes on processors without a popcount instruction costs more.
inline int32_t CountBits16(unsigned mask) {
    return kBitCounts[mask & 0xFFu] + kBitCounts[mask >> 8];
}

// Moves each byte of bytes that shifts marks with the bit step down by step places.
template <int step>
Block ShiftMarked(Block bytes, Block shifts) {
    const Block moving = _mm_cmpeq_epi8(_mm_and_si128(shifts, Splat(step)), Splat(step));
    return _mm_or_si128(_mm_andnot_si128(moving, bytes),
                        _mm_srli_si128(_mm_and_si128(moving, bytes), step));
}

// Decodes the block at in, which starts with a whole token and whose percent signs, marked in
// percent, stand at least three bytes apart, so that each starts an escape: every byte and escape
// byte goes to its place in one block store at out, the digits dropped by moving each later byte
// down by twice the escapes before it, 2, 4 and 8 places at a time. Reads in[0] to in[17]; adds
// the count of output bytes to *appended and returns the count of input bytes consumed, 16 to 18.
inline int32_t DecodeSpacedEscapes(const unsigned char* in, Block block, unsigned percent,
                                   unsigned char* out, int32_t* appended) {
    const Block percent_bytes = _mm_cmpeq_epi8(block, Splat('%'));
    const Block digits =
        _mm_or_si128(_mm_slli_si128(percent_bytes, 1), _mm_slli_si128(percent_bytes, 2));
    Block bytes = _mm_or_si128(_mm_and_si128(percent_bytes, EscapeBytesAt(in)),
                               _mm_andnot_si128(_mm_or_si128(percent_bytes, digits), block));
    // Byte i: twice the count of percent signs before byte i, 0 for a digit.
    Block shifts = _mm_slli_si128(_mm_and_si128(percent_bytes, Splat(2)), 1);
    shifts = _mm_add_epi8(shifts, _mm_slli_si128(shifts, 1));
    shifts = _mm_add_epi8(shifts, _mm_slli_si128(shifts, 2));
    shifts = _mm_add_epi8(shifts, _mm_slli_si128(shifts, 4));
    shifts = _mm_andnot_si128(digits, _mm_add_epi8(shifts, _mm_slli_si128(shifts, 8)));
    bytes = ShiftMarked<2>(bytes, shifts);
    shifts = ShiftMarked<2>(shifts, shifts);
    bytes = ShiftMarked<4>(bytes, shifts);
    shifts = ShiftMarked<4>(shifts, shifts);
    StoreBlock(out, ShiftMarked<8>(bytes, shifts));
    const unsigned digit_mask = (percent << 1) | (percent << 2);
    *appended += kBlockBytes - CountBits16(digit_mask & 0xFFFFu);
    return kBlockBytes + CountBits16(digit_mask >> kBlockBytes);
}

// Runs a method's blocks from input while both the input and the room before the frame's next
// growth hold one; returns the count of input bytes consumed and adds what it appends to the
// length.
typedef int32_t (*BlockRun)(const unsigned char* input, int32_t input_left, WorkBuffer* output);

// Runs the method over the input for as many byte steps' work as the frame would run without a
// growth, each where the frame's growth and end tests would let it run: blocks while the room
// and the input hold them, then up to a block's worth of byte steps, and again. Returns false
// when step ended the loop. Works on local copies of the position and the buffer, which the
// output bytes cannot alias.
template <MethodStep step, BlockRun block_run>
bool RunStepsUntilGrowth(const unsigned char* input, int32_t input_length, int32_t* position,
                         WorkBuffer* output) {
    int32_t at = *position;
    WorkBuffer buffer = *output;
    bool goes_on = true;
    while (goes_on && at < input_length && RoomBeforeGrowth(&buffer) > 0) {
        at += block_run(input + at, input_length - at, &buffer);
        const int32_t stepped_end =
            input_length - at < kBlockBytes ? input_length : at + kBlockBytes;
        while (goes_on && at < stepped_end && RoomBeforeGrowth(&buffer) > 0) {
            goes_on = step(input, input_length, &at, &buffer);
        }
    }
    *position = at;
    output->length = buffer.length;
    return goes_on;
}

}  // namespace codec
