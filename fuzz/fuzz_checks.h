// What the fuzz harnesses share: the codec calls, made as the plugin's handlers make them, and
// the check that stops the fuzzer when a property breaks and names the input that broke it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "frame_harness.h"

// The input bytes that a message shows. A longer input is cut after them, so that a huge one
// does not flood the fuzzer's log.
constexpr size_t kShownInputBytes = 64;

// Names an input by its bytes in hex, two upper-case digits a byte with spaces between, and its
// length: "61 25 FF (3 bytes)". A longer input than kShownInputBytes shows its first bytes and
// then "... (N bytes)".
inline std::string DescribeInput(const uint8_t* data, size_t size) {
    static const char kDigits[] = "0123456789ABCDEF";
    const size_t shown = std::min(size, kShownInputBytes);
    std::string text;
    for (size_t i = 0; i < shown; ++i) {
        text += kDigits[data[i] >> 4];
        text += kDigits[data[i] & 0x0F];
        text += ' ';
    }
    if (shown < size) text += "... ";
    return text + "(" + std::to_string(size) + (size == 1 ? " byte)" : " bytes)");
}

// What Require prints: the broken property, then the input that broke it.
inline std::string BrokenPropertyMessage(const char* property, const uint8_t* data, size_t size) {
    return std::string("fuzz: broken property: ") + property +
           "\nfuzz: input: " + DescribeInput(data, size) + "\n";
}

// Aborts with a message that names the property and the input, size bytes at data, when the
// property does not hold. The abort makes the fuzzer keep the input.
inline void Require(bool holds, const char* property, const uint8_t* data, size_t size) {
    if (holds) return;
    std::fputs(BrokenPropertyMessage(property, data, size).c_str(), stderr);
    std::abort();
}

// The two methods over exactly size bytes at data; the codec sees no byte past them, so a
// read beyond the argument is a heap overflow that the address sanitizer reports.
inline std::string FuzzEncode(const uint8_t* data, size_t size) {
    return RunFrame(EncodeRunStep, data, static_cast<int32_t>(size)).bytes;
}
inline std::string FuzzDecode(const uint8_t* data, size_t size) {
    return RunFrame(DecodeRunStep, data, static_cast<int32_t>(size)).bytes;
}

inline std::string AsText(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}
