// URLCharEncode's SSE2 kernels against their scalar twins, each on its own: the block mask and
// the hex digits on every byte value in every lane, and each block kernel against the byte step
// on every mask it takes, with its input and output space ending at an inaccessible page.
#include "../codec/encode_kernels.h"

#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <string>

#include "../codec/byte_rules.h"
#include "kernel_harness.h"

namespace {

using codec::Block;
using codec::kBlockBytes;

// The 73 bytes that encoding copies, and some that it escapes.
const std::string kUnreserved =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!$'()*+,-._";
constexpr char kEscapedBytes[] = "\0 \"#%&/:;<=>?@[\\]^`{|}~\x7F\x80\xC3\xE9\xFF";
const std::string kEscaped(kEscapedBytes, sizeof kEscapedBytes - 1);

// The "%XX" of b, from the scalar rule.
std::string EscapeOf(unsigned char b) {
    return {'%', static_cast<char>(codec::ValueToHexDigit(b >> 4)),
            static_cast<char>(codec::ValueToHexDigit(b & 0x0F))};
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
                    if (!codec::IsUnreservedByte(byte)) expected |= 1u << i;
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
            digits[static_cast<size_t>(lane)] = static_cast<char>(codec::ValueToHexDigit(value));
        }
        EXPECT_EQ(BytesOf(codec::ValuesToHexDigits(BlockOf(values))), digits) << first;
    }
}

TEST(EncodeKernels, EncodeDenseBlockWritesEveryByteValueInEveryLaneAsItsEscape) {
    for (int first = 0; first < 256; ++first) {
        std::string bytes(kBlockBytes, '\0');
        std::string expected;
        for (int lane = 0; lane < kBlockBytes; ++lane) {
            const auto b = static_cast<unsigned char>((first + 17 * lane) % 256);
            bytes[static_cast<size_t>(lane)] = static_cast<char>(b);
            expected += EscapeOf(b);
        }
        const codec::KernelNeeds& needs = codec::kEncodeDenseNeeds;
        const KernelRun run =
            RunGuarded(bytes, RoomFor(needs, needs.output_most),
                       [](const unsigned char* in, unsigned char* out) {
                           return codec::EncodeDenseBlock(codec::LoadBlock(in), out);
                       });
        ASSERT_EQ(run.step.consumed, kBlockBytes);
        ASSERT_EQ(run.output, expected) << "from byte " << first;
    }
}

// A kernel that takes the block at in with its mask of escaped bytes.
typedef codec::BlockStep (*MaskedKernel)(const unsigned char* in, unsigned char* out);

// Checks kernel against the byte step over the block at the start of input, which holds what the
// kernel may read, with the output space for the block's exact output and the kernel's reach.
void ExpectSameAsByteStep(const codec::KernelNeeds& needs, MaskedKernel kernel,
                          const std::string& input, const std::string& label) {
    const TwinRun twin = ByteStepsThrough(EncodeByteStep, input, kBlockBytes);
    const auto exact = static_cast<int32_t>(twin.output.size());
    const KernelRun run = RunGuarded(input, RoomFor(needs, exact), kernel);
    EXPECT_EQ(run.step.consumed, twin.consumed) << label;
    EXPECT_EQ(run.step.appended, exact) << label;
    EXPECT_LE(run.step.appended, needs.output_most) << label;
    EXPECT_EQ(run.output, twin.output) << label;
}

codec::BlockStep RunSparse(const unsigned char* in, unsigned char* out) {
    const Block block = codec::LoadBlock(in);
    return codec::EncodeSparseBlock(in, block, codec::EscapedByteBits(block), out);
}

TEST(EncodeKernels, EncodeSparseBlockMatchesTheByteStepForEveryMaskOfOneToSixEscapedBytes) {
    std::mt19937 random(17);
    for (unsigned mask = 1; mask < 0x10000u; ++mask) {
        if (std::popcount(mask) > codec::kSparseEscapes) continue;
        std::string input = Draw(kUnreserved, kBlockBytes, &random);
        for (int lane = 0; lane < kBlockBytes; ++lane) {
            if ((mask >> lane & 1u) != 0) {
                input[static_cast<size_t>(lane)] = Draw(kEscaped, 1, &random)[0];
            }
        }
        input += Draw(AllByteValues(), codec::kEncodeSparseNeeds.input_read - kBlockBytes, &random);
        ExpectSameAsByteStep(codec::kEncodeSparseNeeds, RunSparse, input,
                             "mask " + std::to_string(mask));
        if (HasFailure()) return;
    }
}

TEST(EncodeKernels, EncodeMixedBlockMatchesTheByteStepOnRandomBlocksAtEveryOffset) {
    std::mt19937 random(29);
    const std::string pools[] = {AllByteValues(), kUnreserved + kEscaped, kEscaped + "a"};
    for (const std::string& pool : pools) {
        for (int block = 0; block < 200; ++block) {
            const std::string bytes = Draw(pool, kBlockBytes, &random);
            for (size_t offset = 0; offset < kBlockBytes; ++offset) {
                // The kernel's input starts offset bytes into a larger one, so that it meets every
                // alignment of its loads.
                const std::string input = std::string(offset, 'a') + bytes;
                const auto kernel = [offset](const unsigned char* in, unsigned char* out) {
                    return codec::EncodeMixedBlock(in + offset, out);
                };
                const TwinRun twin = ByteStepsThrough(EncodeByteStep, bytes, kBlockBytes);
                const auto exact = static_cast<int32_t>(twin.output.size());
                const KernelRun run =
                    RunGuarded(input, RoomFor(codec::kEncodeMixedNeeds, exact), kernel);
                ASSERT_EQ(run.step.consumed, kBlockBytes);
                ASSERT_EQ(run.output, twin.output) << "offset " << offset;
            }
        }
    }
}

}  // namespace
