// The model: a scalar definition of both methods, written from their rules alone, and the byte
// sets that it is written from. The tests, the fuzz harnesses and the benchmarks compare the
// codec with it.
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace model {

// The 256 byte values in ascending order.
inline const std::string kEveryByteValue = [] {
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    return bytes;
}();

// The 73 bytes the encoder copies unchanged.
inline const std::string kUnreserved =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!$'()*+,-._";

// Whether each byte value is one of kUnreserved. The table lets the model keep pace with the codec
// in the fuzz harnesses.
inline const std::array<bool, 256> kIsUnreserved = [] {
    std::array<bool, 256> table{};
    for (char c : kUnreserved) table[static_cast<unsigned char>(c)] = true;
    return table;
}();

inline bool IsUnreserved(unsigned char b) { return kIsUnreserved[b]; }

// "%" and the two upper-case hex digits of b.
inline std::string Escape(unsigned char b) {
    static const char kDigits[] = "0123456789ABCDEF";
    return {'%', kDigits[b >> 4], kDigits[b & 0x0F]};
}

inline std::string Encode(const std::string& in) {
    std::string out;
    out.reserve(3 * in.size());
    for (char c : in) {
        const auto b = static_cast<unsigned char>(c);
        if (IsUnreserved(b)) {
            out += c;
        } else {
            out += Escape(b);
        }
    }
    return out;
}

// A digit's value by the digit rule. Clearing bit 5 leaves 52 byte values below 0x1A, and those
// keep their low nibble. The others are offset so that "A"-"F" give 10-15.
inline int DigitValue(unsigned char c) {
    const int u = c & ~0x20;
    return u <= 0x19 ? u % 16 : (u + 0xC9) % 256;
}

// The byte of an escape whose digits are first and second.
inline unsigned char EscapeByte(unsigned char first, unsigned char second) {
    return static_cast<unsigned char>((DigitValue(first) * 16 + DigitValue(second)) % 256);
}

// The bytes that the token at in[i] takes when decoding: 3 for an escape, 2 for a "%" with one
// byte after it at the end, 1 for any other byte.
inline size_t TokenLength(const std::string& in, size_t i) {
    if (in[i] != '%' || i + 1 >= in.size()) return 1;
    return i + 2 >= in.size() ? 2 : 3;
}

// A token of an argument: the length bytes from at, and the output that they give together.
struct Token {
    size_t at;
    size_t length;
    std::string output;
};

// How a method cuts an argument into tokens: the token that starts at in[at].
using TokenRule = Token (*)(const std::string& in, size_t at);

// The encoder's token at in[at]: one byte, copied or written as its escape.
inline Token EncodeToken(const std::string& in, size_t at) {
    const auto b = static_cast<unsigned char>(in[at]);
    return {at, 1, IsUnreserved(b) ? std::string(1, in[at]) : Escape(b)};
}

// The decoder's token at in[at]: an escape gives its byte; a cut-short escape and any other byte
// are copied.
inline Token DecodeToken(const std::string& in, size_t at) {
    const size_t length = TokenLength(in, at);
    if (length != 3) return {at, length, in.substr(at, length)};
    const auto byte =
        EscapeByte(static_cast<unsigned char>(in[at + 1]), static_cast<unsigned char>(in[at + 2]));
    return {at, 3, std::string(1, static_cast<char>(byte))};
}

inline std::string Decode(const std::string& in) {
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); i += TokenLength(in, i)) {
        if (TokenLength(in, i) == 3) {
            out += static_cast<char>(EscapeByte(static_cast<unsigned char>(in[i + 1]),
                                                static_cast<unsigned char>(in[i + 2])));
        } else {
            out.append(in, i, TokenLength(in, i));
        }
    }
    return out;
}

}  // namespace model
