// The codec of one revision as a loadable module with two C entry points, which codec_compare
// loads beside other revisions' modules. It is built over that revision's codec sources, so it
// takes whichever form of the frame's result builder that revision has.
#include <cstdint>
#include <type_traits>

#include "url_codec.h"

namespace {

// Result builders that keep only the output's length. KeepCount has the frame's form, which takes
// a context. KeepCountAlone has the form of the revisions before the context, which takes none.
void* KeepCount(void* context, const unsigned char* /*bytes*/, int32_t count) {
    *static_cast<int32_t*>(context) = count;
    return context;
}
int32_t kept_count = 0;
[[maybe_unused]] void* KeepCountAlone(const unsigned char* /*bytes*/, int32_t count) {
    kept_count = count;
    return &kept_count;
}

// One call of the frame with step over length bytes at input, with whichever builder the frame
// takes; returns the output's length.
template <typename Frame, typename Step>
int32_t CallFrame(Frame frame, Step step, const unsigned char* input, int32_t length) {
    if constexpr (std::is_invocable_v<Frame, const unsigned char*, int32_t, Step,
                                      decltype(&KeepCount), void*>) {
        int32_t count = 0;
        frame(input, length, step, KeepCount, &count);
        return count;
    } else {
        frame(input, length, step, KeepCountAlone);
        return kept_count;
    }
}

}  // namespace

// The two methods as the handlers run them: the frame with each run step; each returns the
// output's length.
extern "C" __attribute__((visibility("default"))) int32_t CompareEncode(const unsigned char* input,
                                                                        int32_t length) {
    return CallFrame(&RunMethodFrame, &EncodeRunStep, input, length);
}
extern "C" __attribute__((visibility("default"))) int32_t CompareDecode(const unsigned char* input,
                                                                        int32_t length) {
    return CallFrame(&RunMethodFrame, &DecodeRunStep, input, length);
}
