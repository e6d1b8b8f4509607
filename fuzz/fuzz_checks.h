// What the fuzz harnesses share: the codec calls, made as the plugin's handlers make them, and
// the check that stops the fuzzer when a property breaks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "frame_harness.h"

// Aborts with a short message when a property does not hold, so the fuzzer keeps the input.
inline void Require(bool holds, const char* property) {
    if (holds) return;
    std::fprintf(stderr, "fuzz: broken property: %s\n", property);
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
