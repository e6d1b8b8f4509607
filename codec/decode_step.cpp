// URLCharDecode's steps: the byte step, which turns each escape into its byte and validates
// nothing, and the run step built on it.
#include <array>

#include "run_steps.h"
#include "url_codec.h"

namespace {

// The digit rule: c's value as a hex digit. Clearing bit 5 (c & 0xDF) folds "a"-"f" (0x61-0x66)
// onto "A"-"F" (0x41-0x46) and moves "0"-"9" (0x30-0x39) down to 0x10-0x19. Below 0x1A, the first
// value past "9", the low four bits are the digit; from 0x1A up, subtracting 0x37, which is "A"
// minus 10, makes "A"-"F" 10-15. Every other byte gets what the same arithmetic gives, modulo 256,
// so that any two bytes after a "%" form an escape.
constexpr unsigned char HexDigitValue(int c) {
    const int u = c & 0xDF;
    if (u < 0x1A) return static_cast<unsigned char>(u & 0x0F);
    return static_cast<unsigned char>(u - 0x37);
}

constexpr std::array<unsigned char, 256> BuildHexDigitValues() {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c) table[static_cast<size_t>(c)] = HexDigitValue(c);
    return table;
}

// Every byte's value as a hexadecimal digit: 0-15 for "0"-"9", "A"-"F" and "a"-"f", and a
// fixed 8-bit value for every other byte, so that any two bytes after a percent sign decode.
constexpr std::array<unsigned char, 256> kHexDigitValues = BuildHexDigitValues();

void Append(WorkBuffer* output, unsigned char b) { output->block[output->length++] = b; }

// The byte step, local so that the run step can inline it; DecodeByteStep is its exported form.
bool DecodeOneStep(const unsigned char* input, int32_t input_length, int32_t* position,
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
    Append(output,
           static_cast<unsigned char>((kHexDigitValues[first] << 4) + kHexDigitValues[second]));
    return true;
}

}  // namespace

bool DecodeByteStep(const unsigned char* input, int32_t input_length, int32_t* position,
                    WorkBuffer* output) {
    return DecodeOneStep(input, input_length, position, output);
}

bool DecodeRunStep(const unsigned char* input, int32_t input_length, int32_t* position,
                   WorkBuffer* output) {
    return codec::RunStepsUntilGrowth<DecodeOneStep>(input, input_length, position, output,
                                                     codec::PercentSignMask);
}
