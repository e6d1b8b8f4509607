// Runs the method frame in-process with its step watched, and captures the result that the frame
// builds.
#pragma once

#include <string>

#include "../../codec/url_codec.h"
#include "step_watch.h"

struct BuiltResult {
    bool from_null = false;  // built from a null address
    std::string bytes;
};

// Copies the output into the BuiltResult that context points to, and returns it.
inline void* CaptureResult(void* context, const unsigned char* bytes, int32_t count) {
    auto* result = static_cast<BuiltResult*>(context);
    result->from_null = bytes == nullptr;
    result->bytes =
        count > 0 ? std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count))
                  : std::string();
    return result;
}

// Runs the frame over input with step, and watches the step. A step that consumes nothing, or
// does not return, stops the process with a message that says where (step_watch.h).
inline BuiltResult RunFrame(MethodStep step, const unsigned char* input, int32_t length) {
    BuiltResult result;
    RunMethodFrame(input, length, step_watch::Watched(step), CaptureResult, &result);
    return result;
}

inline BuiltResult RunFrame(MethodStep step, const std::string& input) {
    return RunFrame(step, reinterpret_cast<const unsigned char*>(input.data()),
                    static_cast<int32_t>(input.size()));
}

// unit repeated times times: arguments whose output ends where the frame grows.
inline std::string Repeat(const std::string& unit, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += unit;
    return text;
}

// background repeated to length bytes; the last copy is cut short.
inline std::string Fill(const std::string& background, size_t length) {
    std::string text;
    while (text.size() < length) text += background;
    text.resize(length);
    return text;
}

// The methods as the handlers run them.
inline std::string Encode(const std::string& input) { return RunFrame(EncodeRunStep, input).bytes; }
inline std::string Decode(const std::string& input) { return RunFrame(DecodeRunStep, input).bytes; }
