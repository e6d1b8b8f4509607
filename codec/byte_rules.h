// The byte rules of both methods, each written once: the 73 bytes that encoding copies, the
// upper-case hex digits that it writes, and the digit rule of decoding, which url_codec.h
// states. The byte steps and the SSE2 kernels both use them from here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace codec {

// The 73 unreserved bytes: the only bytes that encoding copies unchanged.
inline constexpr std::string_view kUnreservedBytes =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!$'()*+,-._";
static_assert(kUnreservedBytes.size() == 73, "encoding copies 73 bytes");

constexpr std::array<bool, 256> BuildUnreservedTable() {
    std::array<bool, 256> table{};
    for (const char c : kUnreservedBytes) table[static_cast<unsigned char>(c)] = true;
    return table;
}

// For each byte value, true when it is one of kUnreservedBytes.
inline constexpr std::array<bool, 256> kIsUnreserved = BuildUnreservedTable();

constexpr bool IsUnreservedByte(int b) { return kIsUnreserved[static_cast<size_t>(b & 0xFF)]; }

// The same set as the SSE2 mask tests it, in three parts: the letters, which kLetterCaseBit
// folds onto "a" to "z"; the range from "'" to "9" without "/", which holds the marks
// ' ( ) * + , - . and the digits; and the lone marks.
constexpr unsigned char kLetterCaseBit = 0x20;
constexpr unsigned char kFirstMarkOrDigit = '\'';
constexpr unsigned char kLastMarkOrDigit = '9';
constexpr unsigned char kReservedAmongMarks = '/';
constexpr std::array<unsigned char, 3> kLoneMarks = {'!', '$', '_'};

// The set as those three parts give it, for one byte.
constexpr bool IsInUnreservedParts(int b) {
    const int folded = b | kLetterCaseBit;
    bool in = (folded >= 'a' && folded <= 'z') ||
              (b >= kFirstMarkOrDigit && b <= kLastMarkOrDigit && b != kReservedAmongMarks);
    for (const unsigned char mark : kLoneMarks) in = in || b == mark;
    return in;
}

constexpr bool PartsMatchTheTable() {
    for (int b = 0; b < 256; ++b) {
        if (IsInUnreservedParts(b) != IsUnreservedByte(b)) return false;
    }
    return true;
}
static_assert(PartsMatchTheTable(), "the SSE2 mask's parts must give kUnreservedBytes");

// The bytes of an escape: "%" and two hex digits.
constexpr int32_t kEscapeBytes = 3;

// The upper-case hex digit of a value from 0 to 15.
constexpr unsigned char ValueToHexDigit(int value) {
    return static_cast<unsigned char>(value < 10 ? '0' + value : 'A' + (value - 10));
}

// The digit rule's constants: the fold that clears bit 5, the folded value of the first byte
// past "9", and what a letter's folded value gives back ("A" minus 10).
constexpr unsigned char kDigitFold = 0xDF;
constexpr unsigned char kFirstLetterDigit = 0x1A;
constexpr unsigned char kLetterDigitOffset = 'A' - 10;

// Any byte's value as a hex digit, by the digit rule.
constexpr unsigned char HexDigitToValue(int c) {
    const int u = c & kDigitFold;
    return static_cast<unsigned char>(u < kFirstLetterDigit ? u & 0x0F : u - kLetterDigitOffset);
}

constexpr std::array<unsigned char, 256> BuildDigitValues() {
    std::array<unsigned char, 256> values{};
    for (int c = 0; c < 256; ++c) values[static_cast<size_t>(c)] = HexDigitToValue(c);
    return values;
}

// Every byte's value as a hex digit. A lookup costs the byte step less than the rule's tests.
inline constexpr std::array<unsigned char, 256> kDigitValues = BuildDigitValues();

// The byte of an escape with these two digits: 16 times the first's value plus the second's,
// modulo 256. A second value above 15 carries into the high four bits.
constexpr unsigned char EscapeByte(unsigned char first, unsigned char second) {
    return static_cast<unsigned char>((kDigitValues[first] << 4) + kDigitValues[second]);
}

// What one input byte becomes when encoded: its output bytes and their count. An entry is four
// bytes, which a byte step writes with one store.
struct EncodedByte {
    unsigned char bytes[kEscapeBytes];
    unsigned char count;
};
static_assert(sizeof(EncodedByte) == 4, "an entry is one 4-byte store");

constexpr std::array<EncodedByte, 256> BuildEncodedBytes() {
    std::array<EncodedByte, 256> table{};
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        table[static_cast<size_t>(b)] =
            IsUnreservedByte(b)
                ? EncodedByte{{byte, 0, 0}, 1}
                : EncodedByte{{'%', ValueToHexDigit(b >> 4), ValueToHexDigit(b & 0x0F)},
                              kEscapeBytes};
    }
    return table;
}

// Every byte's output when encoded: itself, or "%" and its two upper-case hex digits.
inline constexpr std::array<EncodedByte, 256> kEncodedBytes = BuildEncodedBytes();

}  // namespace codec
