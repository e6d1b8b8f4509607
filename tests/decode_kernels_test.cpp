// URLCharDecode's SSE2 kernels, each on its own and at exactly its contract. The scalar twin runs
// against the model, and the compact kernel against its twin, on every mask after each carry;
// the chain on chains of every length; DecodePathOf on every mask and at each kernel's edge; the
// parts on every lane.
#include "../codec/decode_kernels.h"

#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <string>

#include "kernel_harness.h"
#include "url_model.h"

namespace {

using codec::Block;
using codec::kBlockBytes;

const std::string kNotPercent = [] {
    std::string bytes = model::kEveryByteValue;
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
                          model::DigitValue(byte))
                    << "byte " << b << " in lane " << lane;
            }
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
                          static_cast<unsigned char>(model::DigitValue(byte) << 4))
                    << "byte " << b << " in lane " << lane;
            }
        }
    }
}

TEST(DecodeKernels, EscapeBytesAtGivesTheByteOfEveryPairOfDigitsInEveryLane) {
    // The digits first, second, first, ... from in[1] on: even lanes see the pair (first, second)
    // and odd lanes (second, first), so the 65,536 pairs reach every lane. The input ends where
    // the loads end.
    for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            std::string input(kBlockBytes + 2, '%');
            for (size_t i = 1; i < input.size(); ++i) {
                input[i] = static_cast<char>(i % 2 == 1 ? first : second);
            }
            GuardedBytes guarded = MakeGuardedBytes(input);
            const std::string bytes = BytesOf(codec::EscapeBytesAt(guarded.data));
            FreeGuardedBytes(&guarded);
            for (int lane = 0; lane < kBlockBytes; ++lane) {
                const auto a = static_cast<unsigned char>(lane % 2 == 0 ? first : second);
                const auto b = static_cast<unsigned char>(lane % 2 == 0 ? second : first);
                ASSERT_EQ(static_cast<unsigned char>(bytes[static_cast<size_t>(lane)]),
                          model::EscapeByte(a, b))
                    << "digits " << first << ", " << second << " in lane " << lane;
            }
        }
    }
}

// A half block's bytes, 8 lanes of a 64-bit value.
std::string HalfOf(const std::string& block, int half) {
    return block.substr(static_cast<size_t>(codec::kHalfLanes) * static_cast<size_t>(half),
                        codec::kHalfLanes);
}

TEST(DecodeKernels, MoveWithinHalvesBringsTheByteFromItsLanesUpIntoEachMarkedLane) {
    std::mt19937 random(41);
    for (int move = 0; move < codec::kHalfMoveCount; ++move) {
        for (unsigned marks = 0; marks < 256; ++marks) {
            // The high half takes other marks than the low.
            const unsigned both_marks = marks | (marks ^ 0xA5u) << codec::kHalfLanes;
            std::string lanes(kBlockBytes, '\0');
            for (int lane = 0; lane < kBlockBytes; ++lane) {
                if ((both_marks >> lane & 1u) != 0) lanes[static_cast<size_t>(lane)] = '\xFF';
            }
            const std::string bytes = Draw(model::kEveryByteValue, kBlockBytes, &random);
            const Block bytes_block = BlockOf(bytes);
            const Block lanes_block = BlockOf(lanes);
            const Block moved = move == 0   ? codec::MoveWithinHalves<0>(bytes_block, lanes_block)
                                : move == 1 ? codec::MoveWithinHalves<1>(bytes_block, lanes_block)
                                            : codec::MoveWithinHalves<2>(bytes_block, lanes_block);
            std::string expected = bytes;
            for (int lane = 0; lane < kBlockBytes; ++lane) {
                const int in_half = lane % codec::kHalfLanes;
                const int from = in_half + (1 << move);
                const int source = lane - in_half + from;
                if ((both_marks >> lane & 1u) == 0) continue;
                expected[static_cast<size_t>(lane)] =
                    from < codec::kHalfLanes ? bytes[static_cast<size_t>(source)] : '\0';
            }
            ASSERT_EQ(BytesOf(moved), expected) << "move " << move << ", marks " << marks;
        }
    }
}

TEST(DecodeKernels, TheCloseUpOfEveryMaskOfDigitsKeepsTheBytesOfAHalfInOrderAndCountsThem) {
    // Lane i holds the byte 'a' + i in the low half and 'A' + i in the high half.
    std::string lanes;
    for (int lane = 0; lane < kBlockBytes; ++lane) {
        lanes += static_cast<char>(lane < codec::kHalfLanes ? 'a' + lane : 'A' + lane - 8);
    }
    for (unsigned digits = 0; digits < 256; ++digits) {
        const unsigned high_digits = digits ^ 0xFFu;
        const codec::HalfCloseUp& low = codec::kHalfCloseUps[digits];
        const codec::HalfCloseUp& high = codec::kHalfCloseUps[high_digits];
        Block bytes = BlockOf(lanes);
        bytes = codec::MoveWithinHalves<0>(bytes, codec::MoveLanes<0>(low, high));
        bytes = codec::MoveWithinHalves<1>(bytes, codec::MoveLanes<1>(low, high));
        bytes = codec::MoveWithinHalves<2>(bytes, codec::MoveLanes<2>(low, high));
        const std::string moved = BytesOf(bytes);
        for (int half = 0; half < 2; ++half) {
            const unsigned half_digits = half == 0 ? digits : high_digits;
            // The scalar close-up: the bytes of the lanes that hold no digit, in order.
            std::string kept;
            for (int lane = 0; lane < codec::kHalfLanes; ++lane) {
                if ((half_digits >> lane & 1u) == 0) kept += HalfOf(lanes, half)[lane];
            }
            ASSERT_EQ(HalfOf(moved, half).substr(0, kept.size()), kept)
                << "digits " << half_digits << " in half " << half;
            ASSERT_EQ((half == 0 ? low : high).kept, static_cast<int32_t>(kept.size()))
                << "digits " << half_digits;
        }
    }
}

// A block with percent signs where mask has bits and any other bytes around them, and size bytes
// in all.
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

// A decoder block kernel as the block loop calls it, on the block at in with *carry.
using BlockKernel = codec::Progress (*)(const unsigned char* in, unsigned* carry,
                                        unsigned char* out);

codec::Progress CompactKernel(const unsigned char* in, unsigned* carry, unsigned char* out) {
    // The caller loads the block, its percent signs and its escape bytes.
    const Block block = codec::LoadBlock(in);
    return codec::DecodeCompactBlock(block, codec::PercentSignLanes(block),
                                     codec::PercentSignBits(block), codec::EscapeBytesAt(in), carry,
                                     out);
}

// What a block kernel did on input after carry, run at its contract, and the carry it left.
struct BlockKernelResult {
    KernelResult result;
    unsigned carry;
};

BlockKernelResult RunBlockKernel(BlockKernel kernel, const std::string& input, unsigned carry) {
    const codec::KernelContract& contract = codec::kDecodeBlockKernel;
    unsigned carry_out = carry;
    const KernelResult result =
        RunAtContract(contract, input, 0, contract.most_output,
                      [kernel, &carry_out](const unsigned char* in, unsigned char* out) {
                          return kernel(in, &carry_out, out);
                      });
    return {result, carry_out};
}

TEST(DecodeKernels, DecodeBytewiseBlockMatchesTheModelForEveryMaskAfterEachCarry) {
    std::mt19937 random(43);
    for (const unsigned carry : {0u, 1u, 3u}) {
        for (unsigned mask = 0; mask <= codec::kAllLanesBits; ++mask) {
            const std::string input = BlockWithPercentSigns(
                mask, static_cast<size_t>(codec::kDecodeBlockKernel.input_read), &random);
            // The model over the escape carried in, then the tokens that start in the block. The
            // escape carried in belongs to the block before: its byte and its three bytes are not
            // the kernel's.
            const std::string before = EscapeCarriedInto(carry);
            const ModelResult model_result =
                DecodedThrough(before + input, before.size() + kBlockBytes);
            const int32_t carried_escape = carry == 0 ? 0 : codec::kEscapeBytes;
            const std::string expected = model_result.output.substr(carry == 0 ? 0 : 1);
            const BlockKernelResult run = RunBlockKernel(codec::DecodeBytewiseBlock, input, carry);
            const std::string label =
                "mask " + std::to_string(mask) + " after carry " + std::to_string(carry);
            const int32_t spill =
                model_result.consumed - static_cast<int32_t>(before.size()) - kBlockBytes;
            // It carries the digits that its last escape takes from the next block. With them, and
            // without those carried in, what it consumed ends where the model's tokens do.
            EXPECT_EQ(run.carry, (1u << spill) - 1) << label;
            EXPECT_EQ(run.result.progress.consumed - codec::CarriedDigits(carry) +
                          codec::CarriedDigits(run.carry),
                      model_result.consumed - carried_escape)
                << label;
            EXPECT_EQ(run.result.progress.appended, static_cast<int32_t>(expected.size())) << label;
            EXPECT_EQ(run.result.output, expected) << label;
            if (HasFailure()) return;
        }
    }
}

TEST(DecodeKernels, DecodeCompactBlockMatchesItsScalarTwinForEveryMaskItTakesAfterEachCarry) {
    std::mt19937 random(44);
    for (const unsigned carry : {0u, 1u, 3u}) {
        for (unsigned mask = 0; mask <= codec::kAllLanesBits; ++mask) {
            if (!codec::HasNoPercentSignAmongDigits(mask & ~carry)) continue;
            const std::string input = BlockWithPercentSigns(
                mask, static_cast<size_t>(codec::kDecodeBlockKernel.input_read), &random);
            const BlockKernelResult twin = RunBlockKernel(codec::DecodeBytewiseBlock, input, carry);
            const BlockKernelResult run = RunBlockKernel(CompactKernel, input, carry);
            const std::string label =
                "mask " + std::to_string(mask) + " after carry " + std::to_string(carry);
            EXPECT_EQ(run.carry, twin.carry) << label;
            EXPECT_EQ(run.result.progress.consumed, twin.result.progress.consumed) << label;
            EXPECT_EQ(run.result.progress.appended, twin.result.progress.appended) << label;
            EXPECT_EQ(run.result.output, twin.result.output) << label;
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

// count escapes with any digits, then a byte that is no percent sign.
std::string ChainOf(int count, std::mt19937* random) {
    std::string chain;
    for (int k = 0; k < count; ++k) chain += '%' + Draw(model::kEveryByteValue, 2, random);
    return chain + Draw(kNotPercent, 1, random);
}

TEST(DecodeKernels, DecodeChainPassCountsChainsOfEveryLengthAtEveryAlignment) {
    std::mt19937 random(47);
    const codec::KernelContract& chain = codec::kDecodeChainPass;
    for (int escapes = 0; escapes <= chain.most_output; ++escapes) {
        for (size_t offset = 0; offset < kBlockBytes; ++offset) {
            // The chain starts offset bytes into the input, so that the loads meet every
            // alignment.
            std::string input = ChainOf(escapes, &random);
            input.resize(static_cast<size_t>(chain.input_read));
            const ModelResult model_result =
                DecodedThrough(input, 3 * static_cast<size_t>(escapes));
            const KernelResult result =
                RunAtContract(chain, std::string(offset, 'a') + input, offset, chain.most_output,
                              [](const unsigned char* in, unsigned char* out) {
                                  const int32_t decoded = codec::DecodeChainPass(in, out);
                                  return codec::Progress{codec::kEscapeBytes * decoded, decoded};
                              });
            const std::string label = std::to_string(escapes) + " at " + std::to_string(offset);
            ASSERT_EQ(result.progress.consumed, model_result.consumed) << label;
            ASSERT_EQ(result.progress.appended, escapes) << label;
            ASSERT_EQ(result.output.substr(0, model_result.output.size()), model_result.output)
                << label;
        }
    }
}

TEST(DecodeKernels, DecodeChainBlockDecodesWholePassesWhileTheNextFitsExactly) {
    std::mt19937 random(53);
    const codec::KernelContract& chain = codec::kDecodeChainPass;
    // The input and the room past those of the passes that fit: exactly none, or one byte less
    // than another pass needs of one while the other holds plenty.
    const struct {
        int32_t input_past;
        int32_t room_past;
    } edges[] = {{0, 0}, {chain.input_read - 1, 1000}, {1000, chain.most_output - 1}};
    for (int passes = 1; passes <= 3; ++passes) {
        for (const auto& edge : edges) {
            const int32_t input_left = passes * chain.input_read + edge.input_past;
            const int32_t room = passes * chain.most_output + edge.room_past;
            for (const int escapes : {10, 31, 32, 33, 64, 65, 96, 100, 400}) {
                std::string input = ChainOf(escapes, &random);
                input.resize(static_cast<size_t>(input_left), 'a');
                const int decoded = std::min(escapes, passes * chain.most_output);
                const std::string expected =
                    model::Decode(input.substr(0, 3 * static_cast<size_t>(decoded)));
                GuardedBytes in = MakeGuardedBytes(input);
                GuardedBytes out = MakeGuardedSpace(static_cast<size_t>(room));
                const codec::Progress progress =
                    codec::DecodeChainBlock(in.data, input_left, room, out.data);
                const std::string label = std::to_string(escapes) + " escapes, input " +
                                          std::to_string(input_left) + ", room " +
                                          std::to_string(room);
                EXPECT_EQ(progress.consumed, codec::kEscapeBytes * decoded) << label;
                EXPECT_EQ(progress.appended, decoded) << label;
                EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data), expected.size()), expected)
                    << label;
                FreeGuardedBytes(&in);
                FreeGuardedBytes(&out);
            }
        }
    }
}

// size bytes: a block and the next, with percent signs at the 32 bits of both and digits
// elsewhere, cut to size or with digits after them up to it.
std::string BlocksWithPercentSigns(uint32_t both, size_t size) {
    std::string input(size, '4');
    for (size_t lane = 0; lane < size_t{2} * kBlockBytes && lane < size; ++lane) {
        if ((both >> lane & 1u) != 0) input[lane] = '%';
    }
    return input;
}

// The percent signs of a block and the next (bits 16-31) of count escapes in a row from lane first.
uint32_t ChainFrom(int first, int count) {
    uint32_t both = 0;
    for (int k = 0; k < count && first + 3 * k < 2 * kBlockBytes; ++k) {
        both |= 1u << (first + 3 * k);
    }
    return both;
}

// The path for a block and the next with percent signs at the 32 bits of both, after carry, with
// input_left bytes of input, which end at an inaccessible page, and room bytes of room.
codec::DecodePath PathOf(uint32_t both, unsigned carry, int32_t input_left = 200,
                         int32_t room = 200) {
    GuardedBytes in =
        MakeGuardedBytes(BlocksWithPercentSigns(both, static_cast<size_t>(input_left)));
    const std::string out(static_cast<size_t>(room), '\0');
    const auto* const out_start = reinterpret_cast<const unsigned char*>(out.data());
    const codec::DecodePath path =
        codec::DecodePathOf(in.data, both & codec::kAllLanesBits, carry, in.data + input_left,
                            out_start, out_start + room);
    FreeGuardedBytes(&in);
    return path;
}

// The path that a block should take: a chain of ten escapes from lane 0, with no carry, where 96
// input bytes and 32 of room are left; else the compact kernel where no percent sign lies among an
// escape's digits; else the scalar twin.
codec::DecodePath ExpectedPathOf(uint32_t both, unsigned carry, int32_t input_left = 200,
                                 int32_t room = 200) {
    bool chain = carry == 0 && input_left >= 96 && room >= 32;
    for (int k = 0; k < 10 && chain; ++k) chain = (both >> (3 * k) & 1u) != 0;
    if (chain) return codec::DecodePath::kChain;
    const unsigned starts = both & codec::kAllLanesBits & ~carry;
    return (starts & (starts << 1 | starts << 2)) == 0 ? codec::DecodePath::kCompact
                                                       : codec::DecodePath::kBytewise;
}

TEST(DecodeKernels, DecodePathOfChoosesTheKernelForEveryMaskAfterEachCarry) {
    for (const unsigned carry : {0u, 1u, 3u}) {
        for (unsigned percent = 0; percent <= codec::kAllLanesBits; ++percent) {
            for (const uint32_t next : {0u, 0x924u, 0x1248u, 0x2490u, 0xFFFFu}) {
                const uint32_t both = percent | next << kBlockBytes;
                ASSERT_EQ(PathOf(both, carry), ExpectedPathOf(both, carry))
                    << "percent signs " << percent << ", next " << next << ", carry " << carry;
            }
        }
    }
}

TEST(DecodeKernels, DecodePathOfTakesChainsOfTenEscapesFromLaneZeroAndNoShorterOnes) {
    for (int first = 0; first < kBlockBytes; ++first) {
        for (int escapes = 0; escapes <= 11; ++escapes) {
            EXPECT_EQ(PathOf(ChainFrom(first, escapes), 0) == codec::DecodePath::kChain,
                      first == 0 && escapes >= 10)
                << escapes << " escapes from lane " << first;
        }
    }
    // Without any one of its percent signs the chain goes elsewhere; with one more it stays.
    const uint32_t chain = ChainFrom(0, 10);
    for (int lane = 0; lane < 2 * kBlockBytes; ++lane) {
        EXPECT_EQ(PathOf(chain ^ 1u << lane, 0) == codec::DecodePath::kChain,
                  (chain >> lane & 1u) == 0)
            << "lane " << lane << " changed";
    }
}

TEST(DecodeKernels, DecodePathOfTakesAChainAtExactlyItsInputAndRoomAndReadsNoFurther) {
    // Every input from what a block kernel reads to past a chain's pass, each ending at an
    // inaccessible page, and the room at the chain's edge, for a chain, a block that is no chain
    // and a plain block.
    for (const uint32_t both : {ChainFrom(0, 11), ChainFrom(1, 11), 0u}) {
        for (int32_t input_left = codec::kDecodeBlockKernel.input_read; input_left <= 100;
             ++input_left) {
            for (const int32_t room : {16, 31, 32, 200}) {
                ASSERT_EQ(PathOf(both, 0, input_left, room),
                          ExpectedPathOf(both, 0, input_left, room))
                    << "percent signs " << both << ", input " << input_left << ", room " << room;
            }
        }
    }
}

}  // namespace
