// The byte rules of both methods, each written once: the 73 bytes that encoding copies, the
// upper-case hex digits that it writes, and the digit rule by which decoding reads any byte as a
// hex digit, with the table of each byte's encoding built from them. The byte steps apply them a
// byte at a time; the SSE2 kernels 16 bytes at a time, from the same constants.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace codec {

// The unreserved bytes, in three parts: the letters, which kLetterCaseBit folds onto "a" to "z";
// "'" to "9" but "/", which are the marks ' ( ) * + , - . and the digits; and three marks alone.
constexpr unsigned char kLetterCaseBit = 0x20;
constexpr unsigned char kFirstMarkOrDigit = '\'';
constexpr unsigned char kLastMarkOrDigit = '9';
constexpr unsigned char kReservedAmongMarks = '/';
constexpr unsigned char kLoneMarks[] = {'!', '$', '_'};

// True for the 73 bytes that encoding copies unchanged.
constexpr bool IsUnreservedByte(int b) {
    const int folded = b | kLetterCaseBit;
    return (folded >= 'a' && folded <= 'z') ||
           (b >= kFirstMarkOrDigit && b <= kLastMarkOrDigit && b != kReservedAmongMarks) ||
           b == kLoneMarks[0] || b == kLoneMarks[1] || b == kLoneMarks[2];
}

// The bytes of an escape: "%" and two hex digits.
constexpr int32_t kEscapeBytes = 3;

// The upper-case hex digit of a value from 0 to 15.
constexpr unsigned char ValueToHexDigit(int value) {
    return static_cast<unsigned char>(value < 10 ? '0' + value : 'A' + (value - 10));
}

// The digit rule: for u = c & kDigitFold, the value is u & 0x0F when u < kFirstLetterDigit, else
// u - kLetterDigitOffset, modulo 256. Clearing bit 5 folds "a"-"f" onto "A"-"F" and moves "0"-"9"
// to 0x10-0x19, whose low four bits are the digit; 0x1A is the first byte past them, and 0x37 is
// "A" minus 10, so that "A"-"F" give 10-15.
constexpr unsigned char kDigitFold = 0xDF;
constexpr unsigned char kFirstLetterDigit = 0x1A;
constexpr unsigned char kLetterDigitOffset = 'A' - 10;

// Any byte's value as a hex digit, by the digit rule.
constexpr unsigned char HexDigitToValue(int c) {
    const int u = c & kDigitFold;
    return static_cast<unsigned char>(u < kFirstLetterDigit ? u & 0x0F : u - kLetterDigitOffset);
}

// The byte of an escape with these two digits: 16 times the first's value plus the second's,
// modulo 256, so that a second value above 15 carries into the high four bits.
constexpr unsigned char EscapeByte(int first, int second) {
    return static_cast<unsigned char>((HexDigitToValue(first) << 4) + HexDigitToValue(second));
}

// What one input byte becomes when encoded: its output bytes and their count, four bytes that a
// byte step writes with one store.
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

constexpr int CountUnreservedBytes() {
    int count = 0;
    for (int b = 0; b < 256; ++b) count += IsUnreservedByte(b) ? 1 : 0;
    return count;
}
static_assert(CountUnreservedBytes() == 73, "encoding copies 73 bytes");

}  // namespace codec
