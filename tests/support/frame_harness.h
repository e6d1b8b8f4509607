// Runs the method frame in-process and captures the result it builds.
#pragma once

#include <string>

#include "../../codec/url_codec.h"

struct BuiltResult {
    bool from_null = false;  // built from a null address
    std::string bytes;
};

inline BuiltResult* CaptureSlot() {
    static thread_local BuiltResult slot;
    return &slot;
}

inline void* CaptureResult(const unsigned char* bytes, int32_t count) {
    BuiltResult* slot = CaptureSlot();
    slot->from_null = bytes == nullptr;
    slot->bytes =
        count > 0 ? std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count))
                  : std::string();
    return slot;
}

inline BuiltResult RunFrame(ByteStep step, const unsigned char* input, int32_t length) {
    return *static_cast<BuiltResult*>(RunMethodFrame(input, length, step, CaptureResult));
}

inline BuiltResult RunFrame(ByteStep step, const std::string& input) {
    return RunFrame(step, reinterpret_cast<const unsigned char*>(input.data()),
                    static_cast<int32_t>(input.size()));
}

// unit, times times over: arguments that sit on the frame's growth steps.
inline std::string Repeat(const std::string& unit, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += unit;
    return text;
}

// The methods as the handlers run them.
inline std::string Encode(const std::string& input) { return RunFrame(EncodeRunStep, input).bytes; }
inline std::string Decode(const std::string& input) { return RunFrame(DecodeRunStep, input).bytes; }
