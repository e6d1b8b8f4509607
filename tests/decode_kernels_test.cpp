// URLCharDecode's SSE2 kernels against their scalar twins, each on its own: the block mask and the
// digit rule on every byte value in every lane, escape bytes on every pair of digits, the split by
// threes on every place, each block kernel against the byte step on every mask it takes (after
// every carry where it takes one), with its input and output space ending at an inaccessible page,
// and the run gate on runs of every length.
#include "../codec/decode_kernels.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "../codec/byte_rules.h"
#include "kernel_harness.h"

namespace {

using codec::Block;
using codec::kBlockBytes;

const std::string kNotPercent = [] {
    std::string bytes = AllByteValues();
    bytes.erase(bytes.find('%'), 1);
    return bytes;
}();
const std::string kHexDigits = "0123456789ABCDEFabcdef";

TEST(DecodeKernels, PercentSignBitsMarksThePercentSignsAndHexDigitsToValuesFollowsTheDigitRule) {
    for (int b = 0; b < 256; ++b) {
        for (int lane = 0; lane < kBlockBytes; ++lane) {
            std::string bytes(kBlockBytes, 'a');
            bytes[static_cast<size_t>(lane)] = static_cast<char>(b);
            const Block block = BlockOf(bytes);
            ASSERT_EQ(codec::PercentSignBits(block), b == '%' ? 1u << lane : 0u) << b;
            const std::string values = BytesOf(codec::HexDigitsToValues(block));
            for (int i = 0; i < kBlockBytes; ++i) {
                const auto byte = static_cast<unsigned char>(bytes[static_cast<size_t>(i)]);
                ASSERT_EQ(static_cast<unsigned char>(values[static_cast<size_t>(i)]),
                          codec::HexDigitToValue(byte))
                    << "byte " << b << " in lane " << lane;
            }
        }
    }
}

TEST(DecodeKernels, EscapeBytesAtGivesTheByteOfEveryPairOfDigitsInEveryLane) {
    // The digits first, second, first, ... from in[1] on: even lanes see the pair (first, second)
    // and odd lanes (second, first), so the 65,536 pairs reach every lane.
    for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            std::string input(kBlockBytes + 2, '%');
            for (size_t i = 1; i < input.size(); ++i) {
                input[i] = static_cast<char>(i % 2 == 1 ? first : second);
            }
            const std::string bytes =
                BytesOf(codec::EscapeBytesAt(reinterpret_cast<const unsigned char*>(input.data())));
            for (int lane = 0; lane < kBlockBytes; ++lane) {
                const unsigned char expected = lane % 2 == 0 ? codec::EscapeByte(first, second)
                                                             : codec::EscapeByte(second, first);
                ASSERT_EQ(static_cast<unsigned char>(bytes[static_cast<size_t>(lane)]), expected)
                    << "digits " << first << ", " << second << " in lane " << lane;
            }
        }
    }
}

// Checks a kernel of the block at the start of input, which holds what the kernel may read,
// against the byte step over the tokens that start in that block, with the output space for the
// most it outputs and the reach of its stores.
template <typename Kernel>
void ExpectSameAsByteStep(const codec::KernelNeeds& needs, Kernel kernel, const std::string& input,
                          const std::string& label) {
    const TwinRun twin = ByteStepsThrough(DecodeByteStep, input, kBlockBytes);
    const KernelRun run = RunGuarded(input, RoomFor(needs, needs.output_most), kernel);
    EXPECT_EQ(run.step.consumed, twin.consumed) << label;
    EXPECT_EQ(run.output, twin.output) << label;
    EXPECT_LE(run.step.appended, needs.output_most) << label;
}

// A block with percent signs where mask has bits, and any other bytes around and after them.
std::string BlockWithPercentSigns(unsigned mask, size_t size, std::mt19937* random) {
    std::string input = Draw(kHexDigits + kNotPercent, size, random);
    for (int lane = 0; lane < kBlockBytes; ++lane) {
        if ((mask >> lane & 1u) != 0) input[static_cast<size_t>(lane)] = '%';
    }
    // Percent signs after the block too, among the digits that an escape at its end reaches.
    if ((*random)() % 2 == 0) input[kBlockBytes + (*random)() % (size - kBlockBytes)] = '%';
    return input;
}

// The bytes before a block that make its carry lanes the digits of their escape: "%" and a digit
// for carry 1, "%" alone for carry 3.
std::string EscapeCarriedInto(unsigned carry) { return carry == 0 ? "" : carry == 1 ? "%4" : "%"; }

TEST(DecodeKernels, DecodeMixedBlockMatchesTheByteStepForEveryMaskItTakesAfterEachCarry) {
    std::mt19937 random(43);
    const codec::KernelNeeds& needs = codec::kDecodeMixedNeeds;
    for (const unsigned carry : {0u, 1u, 3u}) {
        for (unsigned mask = 0; mask < 0x10000u; ++mask) {
            if (!codec::IsMixedBlock(mask, carry)) continue;
            const std::string input =
                BlockWithPercentSigns(mask, static_cast<size_t>(needs.input_read), &random);
            // The byte step over the escape carried in, then the tokens that start in the block.
            const std::string before = EscapeCarriedInto(carry);
            // The bytes of the escape carried in: its percent sign and its digits, before the
            // block and in it.
            const int32_t carried_escape = carry == 0 ? 0 : 3;
            const TwinRun twin = ByteStepsThrough(
                DecodeByteStep, before + input, static_cast<int32_t>(before.size()) + kBlockBytes);
            const std::string expected = carry == 0 ? twin.output : twin.output.substr(1);
            unsigned carry_out = carry;
            const auto kernel = [&carry_out](const unsigned char* in, unsigned char* out) {
                const Block block = codec::LoadBlock(in);
                return codec::DecodeMixedBlock(block, codec::PercentSignLanes(block),
                                               codec::PercentSignBits(block),
                                               codec::EscapeBytesAt(in), &carry_out, out);
            };
            const KernelRun run = RunGuarded(input, RoomFor(needs, needs.output_most), kernel);
            const std::string label =
                "mask " + std::to_string(mask) + " after carry " + std::to_string(carry);
            const int32_t spill = twin.consumed - static_cast<int32_t>(before.size()) - kBlockBytes;
            EXPECT_EQ(run.step.consumed, twin.consumed - carried_escape) << label;
            EXPECT_EQ(carry_out, (1u << spill) - 1) << label;
            EXPECT_EQ(run.output, expected) << label;
            if (HasFailure()) return;
        }
    }
}

TEST(DecodeKernels, SplitByThreesPutsEveryByteInThePlaneOfItsPlaceModuloThree) {
    std::string bytes(6 * static_cast<size_t>(kBlockBytes), '\0');
    for (size_t place = 0; place < bytes.size(); ++place) bytes[place] = static_cast<char>(place);
    codec::Block blocks[6];
    for (size_t j = 0; j < 6; ++j) blocks[j] = BlockOf(bytes.substr(kBlockBytes * j));
    codec::SplitByThrees(blocks);
    std::string planes;
    for (const codec::Block& block : blocks) planes += BytesOf(block);
    for (size_t k = 0; k < 32; ++k) {
        for (size_t r = 0; r < 3; ++r) {
            ASSERT_EQ(static_cast<unsigned char>(planes[32 * r + k]), 3 * k + r)
                << "place " << 32 * r + k;
        }
    }
}

TEST(DecodeKernels, HexDigitsToHighNibblesGivesSixteenTimesTheValueOfEveryByteInEveryLane) {
    for (int b = 0; b < 256; ++b) {
        for (int lane = 0; lane < kBlockBytes; ++lane) {
            std::string bytes(kBlockBytes, 'A');
            bytes[static_cast<size_t>(lane)] = static_cast<char>(b);
            const std::string nibbles = BytesOf(codec::HexDigitsToHighNibbles(BlockOf(bytes)));
            for (int i = 0; i < kBlockBytes; ++i) {
                const auto byte = static_cast<unsigned char>(bytes[static_cast<size_t>(i)]);
                ASSERT_EQ(static_cast<unsigned char>(nibbles[static_cast<size_t>(i)]),
                          static_cast<unsigned char>(codec::HexDigitToValue(byte) << 4))
                    << "byte " << b << " in lane " << lane;
            }
        }
    }
}

TEST(DecodeKernels, DecodeDenseBlockCountsRunsOfEveryLengthAtEveryAlignment) {
    std::mt19937 random(47);
    const codec::KernelNeeds& needs = codec::kDecodeDenseNeeds;
    for (int escapes = 0; escapes <= codec::kDenseEscapes; ++escapes) {
        for (size_t offset = 0; offset < kBlockBytes; ++offset) {
            // escapes escapes, then a group that starts with no percent sign, from offset bytes
            // into the input, so that the loads meet every alignment.
            std::string run;
            for (int k = 0; k < escapes; ++k) {
                run += '%';
                run += Draw(AllByteValues(), 2, &random);
            }
            if (run.size() < static_cast<size_t>(needs.input_read)) {
                run += Draw(kNotPercent, 1, &random);
            }
            run +=
                Draw(AllByteValues(), static_cast<size_t>(needs.input_read) - run.size(), &random);
            const std::string input = std::string(offset, 'a') + run;
            const auto kernel = [offset](const unsigned char* in, unsigned char* out) {
                return codec::DecodeDenseBlock(in + offset, out);
            };
            const TwinRun twin = ByteStepsThrough(DecodeByteStep, run, 3 * escapes);
            const KernelRun run_of_kernel =
                RunGuarded(input, RoomFor(needs, needs.output_most), kernel);
            ASSERT_EQ(run_of_kernel.step.consumed, 3 * escapes) << escapes << " at " << offset;
            ASSERT_EQ(run_of_kernel.output, twin.output) << escapes << " at " << offset;
        }
    }
}

// The percent signs of a block and of the next where a block's first escapes are a run of
// escapes escapes from lane first, followed by a byte that is no percent sign.
codec::RunGate PercentSignsOfRun(int first, int escapes) {
    codec::RunGate signs = {0, 0};
    for (int k = 0; k < escapes; ++k) {
        const int lane = first + 3 * k;
        if (lane < kBlockBytes) signs.here |= 1u << lane;
        if (lane >= kBlockBytes && lane < 2 * kBlockBytes) signs.next |= 1u << (lane - kBlockBytes);
    }
    return signs;
}

TEST(DecodeKernels, TheRunGatePassesRunsOfTenEscapesAndNoShorterOnes) {
    for (int first = 0; first < codec::kRunStarts; ++first) {
        const codec::RunGate& gate = codec::kRunGates[static_cast<size_t>(first)];
        for (int escapes = 0; escapes <= 11; ++escapes) {
            const codec::RunGate signs = PercentSignsOfRun(first, escapes);
            const bool passes =
                (signs.here & gate.here) == gate.here && (signs.next & gate.next) == gate.next;
            EXPECT_EQ(passes, escapes >= codec::kRunGateEscapes)
                << escapes << " escapes from lane " << first;
        }
    }
}

}  // namespace
