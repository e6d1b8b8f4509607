// The encoding byte step: percent-encodes every byte outside the unreserved set.
#include <array>

#include "url_codec.h"

namespace {

constexpr bool IsUnreservedByte(int b) {
    return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '!' ||
           b == '$' || (b >= '\'' && b <= '.') || b == '_';
}

constexpr std::array<bool, 256> BuildUnreservedBytes() {
    std::array<bool, 256> set{};
    for (int b = 0; b < 256; ++b) set[static_cast<size_t>(b)] = IsUnreservedByte(b);
    return set;
}

// The 73 bytes copied unchanged: letters, digits and ! $ ' ( ) * + , - . _
constexpr std::array<bool, 256> kUnreservedBytes = BuildUnreservedBytes();

// Hexadecimal digits by value; only upper case is ever written.
constexpr char kUpperHexDigits[] = "0123456789ABCDEF";

}  // namespace

extern "C" bool EncodeByteStep(const unsigned char* input, int32_t /*input_length*/,
                               int32_t* position, WorkBuffer* output) {
    const unsigned char b = input[(*position)++];
    unsigned char* out = output->block + output->length;
    if (kUnreservedBytes[b]) {
        out[0] = b;
        output->length += 1;
        return true;
    }
    out[0] = '%';
    out[1] = static_cast<unsigned char>(kUpperHexDigits[b >> 4]);
    out[2] = static_cast<unsigned char>(kUpperHexDigits[b & 0x0F]);
    output->length += 3;
    return true;
}
