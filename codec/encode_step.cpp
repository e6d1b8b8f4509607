// The encoding byte step: percent-encodes every byte outside the unreserved set.
#include <array>
#include <cstring>

#include "plain_blocks.h"
#include "url_codec.h"

namespace {

constexpr bool IsUnreservedByte(int b) {
    return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '!' ||
           b == '$' || (b >= '\'' && b <= '.') || b == '_';
}

// What one input byte becomes: its output bytes, then their count in the last of the four.
struct EncodedByte {
    unsigned char bytes[4];
};

constexpr EncodedByte EncodingOf(int b) {
    constexpr char kUpperHexDigits[] = "0123456789ABCDEF";
    const auto byte = static_cast<unsigned char>(b);
    if (IsUnreservedByte(b)) return {{byte, 0, 0, 1}};
    return {{'%', static_cast<unsigned char>(kUpperHexDigits[b >> 4]),
             static_cast<unsigned char>(kUpperHexDigits[b & 0x0F]), 3}};
}

constexpr std::array<EncodedByte, 256> BuildEncodedBytes() {
    std::array<EncodedByte, 256> table{};
    for (int b = 0; b < 256; ++b) table[static_cast<size_t>(b)] = EncodingOf(b);
    return table;
}

// Every byte's output: itself for the 73 letters, digits and ! $ ' ( ) * + , - . _, and
// "%XX" in upper-case hex for the other 183.
constexpr std::array<EncodedByte, 256> kEncodedBytes = BuildEncodedBytes();

// Bit i set when byte i of the block is not among the 73 that are copied unchanged.
unsigned EscapedByteMask(__m128i block) {
    const auto in_range = [](__m128i bytes, char low, char high) {
        return _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(static_cast<char>(low - 1))),
                             _mm_cmplt_epi8(bytes, _mm_set1_epi8(static_cast<char>(high + 1))));
    };
    const auto equal = [](__m128i bytes, char c) {
        return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c));
    };
    // Bytes from 0x80 up compare as negative, so they fall in no range.
    const __m128i letter = in_range(_mm_or_si128(block, _mm_set1_epi8(0x20)), 'a', 'z');
    const __m128i digit = in_range(block, '0', '9');
    const __m128i mark = in_range(block, '\'', '.');
    const __m128i single =
        _mm_or_si128(_mm_or_si128(equal(block, '!'), equal(block, '$')), equal(block, '_'));
    const __m128i unreserved =
        _mm_or_si128(_mm_or_si128(letter, digit), _mm_or_si128(mark, single));
    return ~static_cast<unsigned>(_mm_movemask_epi8(unreserved)) & 0xFFFFu;
}

// Writes all four bytes of the entry: the frame keeps at least six free, and the bytes past
// the count lie beyond the output length.
bool EncodeOneByte(const unsigned char* input, int32_t /*input_length*/, int32_t* position,
                   WorkBuffer* output) {
    const EncodedByte& encoded = kEncodedBytes[input[(*position)++]];
    std::memcpy(output->block + output->length, encoded.bytes, sizeof encoded.bytes);
    output->length += encoded.bytes[3];
    return true;
}

}  // namespace

extern "C" {

// The exported steps call the local one, which the run step can inline.
bool EncodeByteStep(const unsigned char* input, int32_t input_length, int32_t* position,
                    WorkBuffer* output) {
    return EncodeOneByte(input, input_length, position, output);
}

bool EncodeRunStep(const unsigned char* input, int32_t input_length, int32_t* position,
                   WorkBuffer* output) {
    return codec::RunStepsUntilGrowth<EncodeOneByte>(input, input_length, position, output,
                                                     EscapedByteMask);
}

}  // extern "C"
