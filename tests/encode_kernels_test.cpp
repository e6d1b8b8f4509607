// URLCharEncode's SSE2 kernels against the model, each on its own and at exactly its contract:
// the mask and the hex digits on every byte value in every lane, each block kernel on the masks
// that EncodePathOf sends it, and EncodePathOf itself on every mask.
#include "../codec/encode_kernels.h"

#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <string>

#include "kernel_harness.h"
#include "url_model.h"

namespace {

using codec::Block;
using codec::kBlockBytes;

const codec::KernelContract& kHex = codec::kEncodeHexKernel;

// The bytes that encoding escapes.
const std::string kEscaped = [] {
    std::string bytes;
    for (char c : model::kEveryByteValue) {
        if (!model::IsUnreserved(static_cast<unsigned char>(c))) bytes += c;
    }
    return bytes;
}();

// A block with an escaped byte where mask has a bit and an unreserved one elsewhere.
std::string BlockOfMask(unsigned mask, std::mt19937* random) {
    std::string bytes = Draw(model::kUnreserved, kBlockBytes, random);
    for (int lane = 0; lane < kBlockBytes; ++lane) {
        if ((mask >> lane & 1u) != 0) {
            bytes[static_cast<size_t>(lane)] = Draw(kEscaped, 1, random)[0];
        }
    }
    return bytes;
}

TEST(EncodeKernels, EscapedByteBitsMarksEveryByteOutsideTheSeventyThreeInEveryLane) {
    for (const char background : {'a', ' '}) {
        for (int b = 0; b < 256; ++b) {
            for (int lane = 0; lane < kBlockBytes; ++lane) {
                std::string bytes(kBlockBytes, background);
                bytes[static_cast<size_t>(lane)] = static_cast<char>(b);
                unsigned expected = 0;
                for (int i = 0; i < kBlockBytes; ++i) {
                    const auto byte = static_cast<unsigned char>(bytes[static_cast<size_t>(i)]);
                    if (!model::IsUnreserved(byte)) expected |= 1u << i;
                }
                const Block block = BlockOf(bytes);
                ASSERT_EQ(codec::EscapedByteBits(block), expected)
                    << "byte " << b << " lane " << lane;
                for (const char lane_byte : BytesOf(codec::UnreservedLanes(block))) {
                    ASSERT_TRUE(lane_byte == '\0' || lane_byte == '\xFF') << "byte " << b;
                }
            }
        }
    }
}

TEST(EncodeKernels, ValuesToHexDigitsWritesTheUpperCaseDigitOfEveryValueInEveryLane) {
    for (int first = 0; first < 16; ++first) {
        std::string values(kBlockBytes, '\0');
        std::string digits(kBlockBytes, '\0');
        for (int lane = 0; lane < kBlockBytes; ++lane) {
            const int value = (first + lane) % 16;
            values[static_cast<size_t>(lane)] = static_cast<char>(value);
            // The low digit of the model's escape of the value.
            digits[static_cast<size_t>(lane)] = model::Escape(static_cast<unsigned char>(value))[2];
        }
        EXPECT_EQ(BytesOf(codec::ValuesToHexDigits(BlockOf(values))), digits) << first;
    }
}

TEST(EncodeKernels, EncodeHexBlockWritesEveryByteValueInEveryLaneAsItsEscape) {
    for (int first = 0; first < 256; ++first) {
        std::string bytes(kBlockBytes, '\0');
        for (int lane = 0; lane < kBlockBytes; ++lane) {
            bytes[static_cast<size_t>(lane)] = static_cast<char>((first + 17 * lane) % 256);
        }
        std::string expected;
        for (char c : bytes) expected += model::Escape(static_cast<unsigned char>(c));
        // The block loop loads the block that the kernel takes.
        const KernelResult result = RunAtContract(
            kHex, bytes, 0, kHex.most_output, [](const unsigned char* in, unsigned char* out) {
                return codec::EncodeHexBlock(codec::LoadBlock(in), out);
            });
        ASSERT_EQ(result.progress.consumed, kBlockBytes);
        ASSERT_EQ(result.progress.appended, static_cast<int32_t>(expected.size()));
        ASSERT_EQ(result.output, expected) << "from byte " << first;
    }
}

// Checks a kernel that takes the block at start in input, with any bytes after it up to its
// input_read, against the model, with the output space for the block's exact output; returns
// what it appended.
template <typename Kernel>
void ExpectEncodesTheBlock(const codec::KernelContract& contract, const std::string& input,
                           size_t start, Kernel kernel, const std::string& label) {
    const ModelResult model_result = EncodedThrough(input.substr(start), kBlockBytes);
    const auto exact = static_cast<int32_t>(model_result.output.size());
    const KernelResult result = RunAtContract(contract, input, start, exact, kernel);
    EXPECT_EQ(result.progress.consumed, model_result.consumed) << label;
    EXPECT_EQ(result.progress.appended, exact) << label;
    EXPECT_EQ(result.output, model_result.output) << label;
}

TEST(EncodeKernels, EncodeSparseBlockMatchesTheModelForEveryMaskItTakes) {
    std::mt19937 random(17);
    const codec::KernelContract& sparse = codec::kEncodeSparseKernel;
    // Every mask that EncodePathOf sends to the kernel where the room holds it.
    for (unsigned mask = 0; mask <= codec::kAllLanesBits; ++mask) {
        if (codec::EncodePathOf(mask, sparse.input_read, 1000) != codec::EncodePath::kSparse) {
            continue;
        }
        const std::string input =
            BlockOfMask(mask, &random) + Draw(model::kEveryByteValue,
                                              static_cast<size_t>(sparse.input_read - kBlockBytes),
                                              &random);
        ExpectEncodesTheBlock(
            sparse, input, 0,
            [](const unsigned char* in, unsigned char* out) {
                const Block block = codec::LoadBlock(in);
                return codec::EncodeSparseBlock(in, block, codec::EscapedByteBits(block), out);
            },
            "mask " + std::to_string(mask));
        if (HasFailure()) return;
    }
}

// The path that a block should take, in numbers: the sparse kernel for up to six escaped
// bytes where it reads 33 input bytes and the room holds the output and 18 bytes more; the hex
// kernel for 16 escaped bytes where the room holds 48 bytes; the table kernel where the room
// holds the output; else none.
codec::EncodePath ExpectedPathOf(unsigned mask, int32_t input_left, int32_t room) {
    const int escaped = std::popcount(mask);
    const int32_t output = kBlockBytes + 2 * escaped;
    if (escaped <= 6 && input_left >= 33 && room >= output + 18) return codec::EncodePath::kSparse;
    if (escaped == 16 && room >= 48) return codec::EncodePath::kHex;
    return room >= output ? codec::EncodePath::kTable : codec::EncodePath::kNone;
}

TEST(EncodeKernels, EncodePathOfChoosesTheFastestKernelThatFitsForEveryMask) {
    for (unsigned mask = 0; mask <= codec::kAllLanesBits; ++mask) {
        for (const int32_t input_left : {16, 32, 33}) {
            for (const int32_t room : {16, 18, 33, 34, 45, 46, 47, 48, 1000}) {
                ASSERT_EQ(codec::EncodePathOf(mask, input_left, room),
                          ExpectedPathOf(mask, input_left, room))
                    << "mask " << mask << ", input " << input_left << ", room " << room;
            }
        }
    }
}

TEST(EncodeKernels, EncodeTableBlockMatchesTheModelOnRandomBlocksAtEveryOffset) {
    std::mt19937 random(29);
    const std::string pools[] = {model::kEveryByteValue, model::kUnreserved + kEscaped,
                                 kEscaped + "a", kEscaped};
    for (const std::string& pool : pools) {
        for (int block = 0; block < 200; ++block) {
            const std::string bytes = Draw(pool, kBlockBytes, &random);
            for (size_t offset = 0; offset < kBlockBytes; ++offset) {
                // The kernel's input starts offset bytes into a larger one, so that it meets every
                // alignment of its loads.
                ExpectEncodesTheBlock(
                    codec::kEncodeTableKernel, std::string(offset, 'a') + bytes, offset,
                    [](const unsigned char* in, unsigned char* out) {
                        return codec::EncodeTableBlock(in, out);
                    },
                    "offset " + std::to_string(offset));
            }
            if (HasFailure()) return;
        }
    }
}

}  // namespace
