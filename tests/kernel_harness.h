// What the kernel tests share. A kernel runs at exactly its contract: its input ends input_read
// bytes after its start, and its output space ends output + store_reach bytes after its start,
// each right before an inaccessible page, so a read or a store one byte further faults. Fits must
// take the kernel there and refuse it with one byte less of input or of room. The kernel may
// append no more than most_output.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

#include "../codec/block_driver.h"
#include "guarded_bytes.h"
#include "url_model.h"

// A block loaded from the first 16 bytes of bytes, and the 16 bytes of a block.
inline codec::Block BlockOf(const std::string& bytes) {
    return codec::LoadBlock(reinterpret_cast<const unsigned char*>(bytes.data()));
}

inline std::string BytesOf(codec::Block block) {
    std::string bytes(codec::kBlockBytes, '\0');
    codec::StoreBlock(reinterpret_cast<unsigned char*>(bytes.data()), block);
    return bytes;
}

// What a kernel did and the bytes it appended.
struct KernelResult {
    codec::Progress progress;
    std::string output;
};

// Checks that Fits takes the kernel for output bytes at exactly its input and its room, and
// refuses it with one byte less of either.
inline void ExpectFitsExactly(const codec::KernelContract& contract, int32_t output) {
    const int32_t room = output + codec::RoomPastOutput(contract);
    const int32_t input = contract.input_read;
    EXPECT_TRUE(codec::Fits(contract, input, room, output)) << "output " << output;
    EXPECT_FALSE(codec::Fits(contract, input - 1, room, output)) << "output " << output;
    EXPECT_FALSE(codec::Fits(contract, input, room - 1, output)) << "output " << output;
}

// Runs kernel(in, out) with in at start bytes into input, which must hold the kernel's input_read
// bytes after it, and output + store_reach bytes of output space; both end at an inaccessible
// page. output is what Fits is given: the block's exact output or most_output, as the kernel's
// contract says. start lets a test meet every alignment of the kernel's loads.
template <typename Kernel>
KernelResult RunAtContract(const codec::KernelContract& contract, const std::string& input,
                           size_t start, int32_t output, Kernel kernel) {
    EXPECT_EQ(input.size() - start, static_cast<size_t>(contract.input_read));
    EXPECT_LE(output, contract.most_output);
    ExpectFitsExactly(contract, output);
    GuardedBytes in = MakeGuardedBytes(input);
    GuardedBytes out =
        MakeGuardedSpace(static_cast<size_t>(output) + static_cast<size_t>(contract.store_reach));
    const codec::Progress progress = kernel(in.data + start, out.data);
    EXPECT_LE(progress.appended, contract.most_output);
    const auto kept = static_cast<size_t>(std::clamp(progress.appended, 0, output));
    KernelResult result = {progress, std::string(reinterpret_cast<const char*>(out.data), kept)};
    FreeGuardedBytes(&in);
    FreeGuardedBytes(&out);
    return result;
}

// What the model does with the tokens of input that start before through: where they end, and
// their output. A kernel must do the same.
struct ModelResult {
    int32_t consumed;
    std::string output;
};

inline ModelResult EncodedThrough(const std::string& input, size_t through) {
    return {static_cast<int32_t>(through), model::Encode(input.substr(0, through))};
}

inline ModelResult DecodedThrough(const std::string& input, size_t through) {
    size_t end = 0;
    while (end < through && end < input.size()) end += model::TokenLength(input, end);
    return {static_cast<int32_t>(end), model::Decode(input.substr(0, end))};
}

// count bytes drawn from pool.
inline std::string Draw(const std::string& pool, size_t count, std::mt19937* random) {
    std::string text(count, '\0');
    for (char& c : text) c = pool[(*random)() % pool.size()];
    return text;
}
