// What the kernel tests share. A kernel runs at exactly its needs: its input ends input_read bytes
// from its start, and its output space output + store_reach bytes from its start, each right
// before an inaccessible page, so that a read or a store one byte further faults. Fits must take
// the kernel there, and refuse it with one byte less of input or of room. The model says what the
// kernel must have consumed and appended.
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
struct KernelRun {
    codec::BlockStep step;
    std::string output;
};

// The room that Fits asks of a kernel with these needs for output bytes.
inline int32_t RoomFor(const codec::KernelNeeds& needs, int32_t output) {
    return output + std::max(needs.store_reach - kWorkBufferHeadroom, 0);
}

// Checks that Fits takes a kernel with these needs for output bytes at exactly its input and its
// room, and refuses it with one byte less of either.
inline void ExpectFitsExactly(const codec::KernelNeeds& needs, int32_t output) {
    const int32_t room = RoomFor(needs, output);
    EXPECT_TRUE(codec::Fits(needs, needs.input_read, room, output)) << "output " << output;
    EXPECT_FALSE(codec::Fits(needs, needs.input_read - 1, room, output)) << "output " << output;
    EXPECT_FALSE(codec::Fits(needs, needs.input_read, room - 1, output)) << "output " << output;
}

// Runs kernel(in, out) with in at start bytes into input, which must hold the kernel's input_read
// bytes after it, and output + store_reach bytes of output space; both end at an inaccessible
// page. start lets a test meet every alignment of the kernel's loads.
template <typename Kernel>
KernelRun RunAtNeeds(const codec::KernelNeeds& needs, const std::string& input, size_t start,
                     int32_t output, Kernel kernel) {
    EXPECT_EQ(input.size() - start, static_cast<size_t>(needs.input_read));
    ExpectFitsExactly(needs, output);
    GuardedBytes in = MakeGuardedBytes(input);
    GuardedBytes out =
        MakeGuardedSpace(static_cast<size_t>(output) + static_cast<size_t>(needs.store_reach));
    const codec::BlockStep step = kernel(in.data + start, out.data);
    const auto kept = static_cast<size_t>(std::clamp(step.appended, 0, output));
    KernelRun run = {step, std::string(reinterpret_cast<const char*>(out.data), kept)};
    FreeGuardedBytes(&in);
    FreeGuardedBytes(&out);
    return run;
}

// What a kernel must do with the tokens of input that start before through: where they end, and
// the model's output for them.
struct TwinRun {
    int32_t consumed;
    std::string output;
};

inline TwinRun EncodedThrough(const std::string& input, size_t through) {
    return {static_cast<int32_t>(through), model::Encode(input.substr(0, through))};
}

inline TwinRun DecodedThrough(const std::string& input, size_t through) {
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
