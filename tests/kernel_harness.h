// What the kernel tests share: a kernel run with its input ending where it may stop reading and
// its output space ending where its stores may stop, each at an inaccessible page, so that a read
// or a store one byte further faults; and the byte step over the same input, the kernels' twin.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "../codec/block_driver.h"
#include "guarded_bytes.h"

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

// Runs kernel(in, out) with input copied to end at an inaccessible page and room bytes of output
// space before another.
template <typename Kernel>
KernelRun RunGuarded(const std::string& input, int32_t room, Kernel kernel) {
    GuardedBytes in = MakeGuardedBytes(input);
    GuardedBytes out = MakeGuardedBytes(std::string(static_cast<size_t>(room), '\x5A'));
    const codec::BlockStep step = kernel(in.data, out.data);
    const auto kept = static_cast<size_t>(std::min(std::max(step.appended, 0), room));
    KernelRun run = {step, std::string(reinterpret_cast<const char*>(out.data), kept)};
    FreeGuardedBytes(&in);
    FreeGuardedBytes(&out);
    return run;
}

// The output space that the block loop grants a kernel with these needs: its exact output and
// the reach of its stores, or the most it outputs and that reach.
inline int32_t RoomFor(const codec::KernelNeeds& needs, int32_t output) {
    return output + needs.store_reach;
}

// The byte step's output for input from its start, step after step while the position is below
// through, and the position where they stopped.
struct TwinRun {
    int32_t consumed;
    std::string output;
};

inline TwinRun ByteStepsThrough(MethodStep step, const std::string& input, int32_t through) {
    std::vector<unsigned char> block(3 * input.size() + 8);
    WorkBuffer output = {block.data(), static_cast<int32_t>(block.size()), 0};
    const auto* bytes = reinterpret_cast<const unsigned char*>(input.data());
    const auto length = static_cast<int32_t>(input.size());
    int32_t position = 0;
    while (position < through && position < length && step(bytes, length, &position, &output)) {
    }
    return {position, std::string(block.begin(), block.begin() + output.length)};
}

// count bytes drawn from pool.
inline std::string Draw(const std::string& pool, size_t count, std::mt19937* random) {
    std::string text(count, '\0');
    for (char& c : text) c = pool[(*random)() % pool.size()];
    return text;
}

// Every byte value, for pools of any byte.
inline std::string AllByteValues() {
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    return bytes;
}
