// The SSE2 layer's shared parts against scalar twins: the packing of three-byte groups on every
// lane and the bit count on every mask. And the driver's parts: the plain stretch, which must
// stop at the first block that is not plain and within its limit; Fits and BlocksThatFit at
// their edges.
#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <string>

#include "../codec/decode_kernels.h"
#include "../codec/encode_kernels.h"
#include "kernel_harness.h"
#include "url_model.h"

namespace {

using codec::Block;
using codec::kBlockBytes;

// The scalar twin: group k of three bytes moves from the start of 32-bit lane k to bytes 3k to
// 3k + 2.
std::string PackedTriples(const std::string& lanes) {
    std::string packed(kBlockBytes, '\0');
    for (size_t k = 0; k < 4; ++k) packed.replace(3 * k, 3, lanes, 4 * k, 3);
    return packed;
}

TEST(Sse2Block, PackTriplesMovesEveryLaneLikeItsScalarTwin) {
    std::mt19937 random(3);
    std::string tagged(kBlockBytes, '\0');
    for (int lane = 0; lane < kBlockBytes; ++lane) {
        tagged[static_cast<size_t>(lane)] = static_cast<char>(lane + 1);
    }
    std::vector<std::string> blocks = {tagged};
    for (int i = 0; i < 1000; ++i) {
        blocks.push_back(Draw(model::kEveryByteValue, kBlockBytes, &random));
    }
    for (const std::string& bytes : blocks) {
        EXPECT_EQ(BytesOf(codec::PackTriples(BlockOf(bytes))), PackedTriples(bytes));
    }
}

TEST(Sse2Block, CountBits16CountsTheBitsOfEveryMask) {
    for (unsigned mask = 0; mask < 0x10000u; ++mask) {
        ASSERT_EQ(codec::CountBits16(mask), std::popcount(mask)) << mask;
    }
}

// What the plain block loop of a method must copy from input: the whole plain blocks before the
// first block with a byte to change, as far as the limit holds whole blocks.
int32_t PlainBlocksWithin(const std::string& input, size_t special, int32_t limit) {
    const auto plain = static_cast<int32_t>(std::min(special, input.size())) / kBlockBytes;
    return std::min(plain, limit / kBlockBytes) * kBlockBytes;
}

// CopyPlainStretch of the method whose mask is bits, with the byte special at every third place
// of five blocks and every limit of the input and of the room. The input and the output space
// end at an inaccessible page: the output space holds the room and the frame's headroom.
template <codec::BlockBits bits>
void ExpectPlainStretchStopsInTime(char special_byte) {
    constexpr size_t kBytes = 5 * static_cast<size_t>(kBlockBytes);
    for (size_t special = 0; special <= kBytes; special += 3) {
        for (int32_t input_left = 0; input_left <= static_cast<int32_t>(kBytes); input_left += 7) {
            for (const int32_t room : {1, 16, 40, 80, 1000}) {
                std::string input(static_cast<size_t>(input_left), 'a');
                if (special < input.size()) input[special] = special_byte;
                const int32_t limit = std::min(input_left, room);
                const int32_t expected = PlainBlocksWithin(input, special, limit);
                const std::string label = "byte at " + std::to_string(special) + " of " +
                                          std::to_string(input_left) + ", room " +
                                          std::to_string(room);
                GuardedBytes in = MakeGuardedBytes(input);
                GuardedBytes space =
                    MakeGuardedSpace(static_cast<size_t>(room) + kWorkBufferHeadroom);
                const int32_t copied = codec::CopyPlainStretch<bits>(in.data, space.data, limit);
                EXPECT_EQ(copied, expected) << label;
                EXPECT_EQ(
                    std::string(reinterpret_cast<char*>(space.data), static_cast<size_t>(expected)),
                    input.substr(0, static_cast<size_t>(expected)))
                    << label;
                FreeGuardedBytes(&in);
                FreeGuardedBytes(&space);
            }
        }
    }
}

TEST(BlockDriver, PlainStretchStopsAtTheFirstBlockThatIsNotPlainAndWithinItsLimit) {
    ExpectPlainStretchStopsInTime<codec::EscapedByteBits>(' ');
    ExpectPlainStretchStopsInTime<codec::PercentSignBits>('%');
}

// Contracts whose stores reach less than the headroom past their output, as far, one byte
// further, and a block further; and the least room that Fits asks of each for its most output.
// The headroom past the room holds a reach of up to 5 bytes.
const struct {
    codec::KernelContract contract;
    int32_t least_room;
} kContractsOfEveryReach[] = {
    {{16, 16, 0}, 16}, {{16, 48, 3}, 48}, {{18, 16, 5}, 16}, {{96, 32, 6}, 33}, {{32, 28, 16}, 39},
};

TEST(BlockDriver, FitsTakesAKernelAtExactlyItsInputAndItsRoomAndNoLess) {
    for (const auto& c : kContractsOfEveryReach) {
        const codec::KernelContract& k = c.contract;
        const std::string label = "contract {" + std::to_string(k.input_read) + ", " +
                                  std::to_string(k.most_output) + ", " +
                                  std::to_string(k.store_reach) + "}";
        EXPECT_TRUE(codec::Fits(k, k.input_read, c.least_room)) << label;
        EXPECT_TRUE(codec::Fits(k, k.input_read + 1, c.least_room + 1)) << label;
        EXPECT_FALSE(codec::Fits(k, k.input_read - 1, c.least_room)) << label;
        EXPECT_FALSE(codec::Fits(k, k.input_read, c.least_room - 1)) << label;
        // Told of a smaller output, it asks that much less room.
        EXPECT_TRUE(codec::Fits(k, k.input_read, c.least_room - 10, k.most_output - 10)) << label;
        EXPECT_FALSE(codec::Fits(k, k.input_read, c.least_room - 11, k.most_output - 10)) << label;
    }
}

TEST(BlockDriver, BlocksThatFitCountsTheBlocksThatFitOneAfterAnother) {
    for (const auto& c : kContractsOfEveryReach) {
        const codec::KernelContract& k = c.contract;
        for (int32_t input_left = 0; input_left <= 200; ++input_left) {
            for (int32_t room = 0; room <= 200; ++room) {
                int32_t fitting = 0;
                while (codec::Fits(k, input_left - kBlockBytes * fitting,
                                   room - k.most_output * fitting)) {
                    ++fitting;
                }
                ASSERT_EQ(codec::BlocksThatFit(k, input_left, room), fitting)
                    << "input " << input_left << ", room " << room << ", most output "
                    << k.most_output;
            }
        }
    }
}

}  // namespace
