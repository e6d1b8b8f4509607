// The host may call a handler with its stack aligned to 4 bytes only, as 32-bit Windows
// guarantees no more; the run steps use SSE2, so the handlers must work at every alignment.
#include <string>

#include "escape_premise.h"
#include "plugin_fixture.h"
#include "url_model.h"

namespace {

using emulator::HostStringRecord;

// Calls handler(argument) with the stack pointer skew bytes below a 16-byte boundary at the
// call, as a host that keeps only 4-byte alignment may.
__attribute__((naked)) HostStringRecord* CallWithSkewedStack(void* /*handler*/,
                                                             HostStringRecord* /*argument*/,
                                                             int /*skew*/) {
    asm("push %ebp\n\t"
        "mov %esp, %ebp\n\t"
        "and $-16, %esp\n\t"
        "sub 16(%ebp), %esp\n\t"
        "sub $12, %esp\n\t"
        "push 12(%ebp)\n\t"
        "call *8(%ebp)\n\t"
        "mov %ebp, %esp\n\t"
        "pop %ebp\n\t"
        "ret");
}

// A stretch of 39 plain bytes, long enough for the run steps to copy whole blocks.
const std::string kPlainStretch = "plain-text-of-forty-bytes-0123456789abc";

// Plain stretches, each before a space, the escape "%2F" and the byte 0xE9.
std::string PlainStretchesAndEscapes() {
    std::string text;
    for (int i = 0; i < 200; ++i) text += kPlainStretch + " %2F\xE9";
    return text;
}

class StackAlignment : public FreshPlugin {};

TEST_F(StackAlignment, HandlersGiveTheSameResultOnAStackAlignedToFourBytesOnly) {
    ASSERT_NO_FATAL_FAILURE(StartWithMethods());
    ExpectEscapedBytes("plain stretches and escapes", "each stretch", kPlainStretch, 0);
    const std::string argument = PlainStretchesAndEscapes();
    const struct {
        const char* method;
        std::string expected;
    } methods[] = {
        {"URLCharEncode", model::Encode(argument)},
        {"URLCharDecode", model::Decode(argument)},
    };
    for (const auto& m : methods) {
        void* handler = emulator::FindMethod(m.method)->handler;
        for (const int skew : {0, 4, 8, 12}) {
            HostStringRecord* in =
                emulator::NewString(argument.data(), static_cast<int32_t>(argument.size()));
            HostStringRecord* out = CallWithSkewedStack(handler, in, skew);
            EXPECT_EQ(emulator::StringBytes(out), m.expected) << m.method << ", skew " << skew;
            emulator::FreeString(out);
            emulator::FreeString(in);
        }
    }
}

}  // namespace
