// The trace points of a run step, for the test-only trace tool url_trace. Each names the function
// that took a part of the argument, where the part starts, and what it consumed and appended.
// Without URL_CODEC_TRACE they are empty, so the shipped build holds not one instruction of them.
#pragma once

#if defined(URL_CODEC_TRACE)
#include <cstdint>

namespace codec {

// Records one part: who took the input bytes from input on, consumed of them, and appended
// output bytes. Only the trace tool defines it.
void TracePart(const char* who, const unsigned char* input, int32_t consumed, int32_t appended);

}  // namespace codec

#define CODEC_TRACE(who, input, consumed, appended) \
    ::codec::TracePart((who), (input), (consumed), (appended))
#else
#define CODEC_TRACE(who, input, consumed, appended) ((void)0)
#endif
