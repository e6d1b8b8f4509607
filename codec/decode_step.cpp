// The decoding byte step: turns each escape into its byte and validates nothing.
#include "url_codec.h"

namespace {

// The value of c as a hexadecimal digit: 0-15 for "0"-"9", "A"-"F" and "a"-"f", and a fixed
// 8-bit value for every other byte, so that any two bytes after a percent sign decode.
unsigned char HexDigitValue(unsigned char c) {
    const unsigned char u = c & 0xDF;
    if (u < 0x1A) return u & 0x0F;
    return static_cast<unsigned char>(u - 0x37);
}

void Append(WorkBuffer* output, unsigned char b) { output->block[output->length++] = b; }

}  // namespace

extern "C" bool DecodeByteStep(const unsigned char* input, int32_t input_length, int32_t* position,
                               WorkBuffer* output) {
    const unsigned char b = input[(*position)++];
    if (b != '%') {
        Append(output, b);
        return true;
    }
    if (*position >= input_length) {
        Append(output, '%');
        return false;
    }
    const unsigned char first = input[(*position)++];
    if (*position >= input_length) {
        Append(output, '%');
        Append(output, first);
        return false;
    }
    const unsigned char second = input[(*position)++];
    Append(output, static_cast<unsigned char>((HexDigitValue(first) << 4) + HexDigitValue(second)));
    return true;
}
