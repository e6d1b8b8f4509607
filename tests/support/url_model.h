// Plain models of the two methods, written from their rules alone, that tests and fuzzers
// compare the codec with.
#pragma once

#include <cstdio>
#include <string>

namespace model {

// The 73 bytes the encoder copies unchanged.
inline const std::string kUnreserved =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!$'()*+,-._";

inline bool IsUnreserved(unsigned char b) {
    return kUnreserved.find(static_cast<char>(b)) != std::string::npos;
}

inline std::string Escape(unsigned char b) {
    char text[4];
    std::snprintf(text, sizeof text, "%%%02X", b);
    return text;
}

inline std::string Encode(const std::string& in) {
    std::string out;
    for (char c : in) {
        const auto b = static_cast<unsigned char>(c);
        out += IsUnreserved(b) ? std::string(1, c) : Escape(b);
    }
    return out;
}

// Clear bit 5; the 52 bytes that then fall below 0x1A keep their low nibble, the rest are
// offset so that "A"-"F" give 10-15.
inline int DigitValue(unsigned char c) {
    const int u = c & ~0x20;
    return u <= 0x19 ? u % 16 : (u + 0xC9) % 256;
}

inline std::string Decode(const std::string& in) {
    std::string out;
    const size_t n = in.size();
    for (size_t i = 0; i < n; ++i) {
        if (in[i] != '%' || i + 1 >= n) {
            out += in[i];
        } else if (i + 2 >= n) {
            out += in.substr(i, 2);
            ++i;
        } else {
            const int value = DigitValue(static_cast<unsigned char>(in[i + 1])) * 16 +
                              DigitValue(static_cast<unsigned char>(in[i + 2]));
            out += static_cast<char>(value % 256);
            i += 2;
        }
    }
    return out;
}

}  // namespace model
