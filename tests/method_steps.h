// Each method's two steps: the plain byte step, one byte step per pass of the method frame,
// which is the reference, and the run step its handler uses, which must match the reference
// in its result bytes and in every heap call. Shared by the tests and the benchmarks.
#pragma once

#include "../codec/url_codec.h"

struct MethodSteps {
    const char* name;
    ByteStep reference;
    ByteStep handler;
};

inline constexpr MethodSteps kEncodeSteps = {"URLCharEncode", EncodeByteStep, EncodeRunStep};
inline constexpr MethodSteps kDecodeSteps = {"URLCharDecode", DecodeByteStep, DecodeRunStep};
