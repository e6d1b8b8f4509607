// URLCharDecode's steps: the byte step, which turns each escape into its byte and validates
// nothing, and the run step, which decodes whole blocks where the room allows.
#include <algorithm>
#include <array>
#include <bit>

#include "run_steps.h"
#include "url_codec.h"

namespace {

// c's value as a hex digit, by the digit rule of url_codec.h.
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

// Every byte's value as a hex digit, by the digit rule of url_codec.h.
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

using codec::kBlockBytes;
using codec::kStoreReach;

// Percent signs at bytes 0, 3, 6, 9 and 12: five escapes in a row, where DecodeEscapeRun pays.
constexpr unsigned kFiveEscapes = 0x1249;

// The percent signs in the next block of a run of escapes that starts at byte 0, 1 or 2 of its
// block: with them, the run holds at least ten escapes, where DecodeEscapeRun pays.
constexpr unsigned kRunGoesOn[] = {0x4924, 0x9249, 0x2492};

// From this many escapes in a block, DecodeSpacedEscapes pays.
constexpr int32_t kSpacedEscapes = 3;

// The room that a block with escapes needs: its output, at most 16 bytes, and its stores' reach,
// less the headroom that lies past the room.
constexpr int32_t kBlockRoom = kBlockBytes + kStoreReach - kWorkBufferHeadroom;

// The block at in, which starts with a whole token, whose percent signs percent marks: the plain
// bytes between escapes go out in block stores, each escape's byte after them. A percent sign
// among an escape's two digits starts no escape. Reads in[0] to in[31]; adds what it writes at
// out to *appended and returns where the block's last escape or the block ends, 16 to 18.
int32_t DecodeBlock(const unsigned char* in, unsigned percent, unsigned char* out,
                    int32_t* appended) {
    unsigned char* const start = out;
    int32_t written = 0;
    alignas(16) unsigned char escape_bytes[kBlockBytes];
    codec::StoreBlock(escape_bytes, codec::EscapeBytesAt(in));
    do {
        const int32_t at = std::countr_zero(percent);
        percent &= ~(7u << at);
        codec::CopyBlock(out, in + written);
        out += at - written;
        *out++ = escape_bytes[at];
        written = at + 3;
    } while (percent != 0);
    if (written < kBlockBytes) {
        codec::CopyBlock(out, in + written);
        out += kBlockBytes - written;
    }
    *appended += static_cast<int32_t>(out - start);
    return written < kBlockBytes ? kBlockBytes : written;
}

// Decodes blocks while the input and the room before the frame's next growth hold one, each
// block starting with a whole token: a block without escapes in one store, a long stretch of
// escapes in a row through DecodeEscapeRun, 16 at a time, after the plain bytes before it, a
// block of three or more escapes at least three bytes apart through DecodeSpacedEscapes, and any
// other each escape where it stands. A block with escapes needs 32 bytes of input, so every
// escape it meets is whole, and kBlockRoom of room, which holds its output, at most 16 bytes, so
// every byte step it stands for would have run. Counts in locals, which the output bytes cannot
// alias.
int32_t DecodeBlocks(const unsigned char* input, int32_t input_left, WorkBuffer* output) {
    unsigned char* const out = output->block + output->length;
    const int32_t room = codec::RoomBeforeGrowth(output);
    int32_t at = 0;
    int32_t appended = 0;
    while (input_left - at >= kBlockBytes && room - appended >= kBlockBytes) {
        const unsigned char* const in = input + at;
        const codec::Block block = codec::LoadBlock(in);
        const unsigned percent = codec::PercentSignMask(block);
        if (percent == 0) {
            // A plain block, and the plain blocks after it, in a loop of their own.
            const int32_t copied = codec::CopyPlainBlocks(
                in, out + appended, std::min(input_left - at, room - appended),
                codec::PercentSignMask);
            appended += copied;
            at += copied;
            continue;
        }
        if (input_left - at < 2 * kBlockBytes || room - appended < kBlockRoom) break;
        const int32_t first = std::countr_zero(percent);
        if (first <= 2 && ((percent >> first) & kFiveEscapes) == kFiveEscapes &&
            input_left - at - first >= codec::kEscapeRunReach &&
            (codec::PercentSignMask(codec::LoadBlock(in + kBlockBytes)) & kRunGoesOn[first]) ==
                kRunGoesOn[first]) {
            codec::CopyBlock(out + appended, in);
            appended += first;
            at += first;
            // While the runs are whole, the next one starts 48 bytes on, whatever it holds.
            // The room holds the 16 bytes of each run, since it holds a block with escapes.
            for (;;) {
                const int32_t escapes = codec::DecodeEscapeRun(input + at, out + appended);
                if (escapes < kBlockBytes) {
                    appended += escapes;
                    at += 3 * escapes;
                    break;
                }
                appended += kBlockBytes;
                at += 3 * kBlockBytes;
                if (input_left - at < codec::kEscapeRunReach || room - appended < kBlockRoom) {
                    break;
                }
            }
            continue;
        }
        if ((percent & ((percent << 1) | (percent << 2))) == 0 &&
            codec::CountBits16(percent) >= kSpacedEscapes) {
            at += codec::DecodeSpacedEscapes(in, block, percent, out + appended, &appended);
            continue;
        }
        at += DecodeBlock(in, percent, out + appended, &appended);
    }
    output->length += appended;
    return at;
}

}  // namespace

bool DecodeByteStep(const unsigned char* input, int32_t input_length, int32_t* position,
                    WorkBuffer* output) {
    return DecodeOneStep(input, input_length, position, output);
}

bool DecodeRunStep(const unsigned char* input, int32_t input_length, int32_t* position,
                   WorkBuffer* output) {
    return codec::RunStepsUntilGrowth<DecodeOneStep, DecodeBlocks>(input, input_length, position,
                                                                   output);
}
