// The two methods as the host calls them, through the built library and host strings.
#include <climits>
#include <random>
#include <string>

#include "guarded_bytes.h"
#include "plugin_fixture.h"
#include "url_model.h"

namespace {

using emulator::Host;
using emulator::HostStringRecord;

// Runs the two methods through the host emulator, from a host string argument to a host string
// result, and compares the bytes with literals or with the plain models. Set-up starts the plugin
// with its methods for each test, and tear-down checks that strings made and freed balance, so a
// test must free each host string it makes itself. CallOnRecord serves the tests that need a null,
// altered or hand-built argument record; it frees the result but leaves the argument to its
// caller.
class URLMethods : public FreshPlugin {
  protected:
    void SetUp() override {
        FreshPlugin::SetUp();
        // A fatal failure inside StartWithMethods returns only from that function; the macro
        // passes it on, so the test body does not run without the methods.
        ASSERT_NO_FATAL_FAILURE(StartWithMethods());
    }
    void TearDown() override {
        EXPECT_EQ(Host().strings_made, Host().strings_freed) << "every host string is freed";
        FreshPlugin::TearDown();
    }

    // Calls the method on a host record the test builds itself, then frees the result.
    std::string CallOnRecord(const char* method, HostStringRecord* argument) {
        HostStringRecord* result = emulator::CallMethod(*emulator::FindMethod(method), argument);
        EXPECT_NE(result, nullptr);
        std::string bytes = emulator::StringBytes(result);
        emulator::FreeString(result);
        return bytes;
    }
};

TEST_F(URLMethods, EncodeAndDecodeHostStrings) {
    // In "%%41" the second "%" is a digit: 0x25 with bit 5 cleared is 5, and "4" gives 4, so "%%4"
    // decodes to 0x54, "T", and "1" is copied. The strings with a zero byte pass their length,
    // since a literal alone would end there.
    const struct {
        const char* method;
        std::string argument;
        std::string result;
    } cases[] = {
        {"URLCharEncode", "a b&c=d/e?f", "a%20b%26c%3Dd%2Fe%3Ff"},
        {"URLCharEncode", std::string("a\0b", 3), "a%00b"},
        {"URLCharEncode", "", ""},
        {"URLCharDecode", "%%41", "T1"},
        {"URLCharDecode", "a%00b", std::string("a\0b", 3)},
        {"URLCharDecode", "ab%4", "ab%4"},
        {"URLCharDecode", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Call(c.method, c.argument), c.result) << c.method << " " << c.argument;
    }
}

TEST_F(URLMethods, DecodeGivesBackWhatEncodeWasGiven) {
    std::mt19937 random(11);
    // The round trip holds for any bytes because "%" is itself escaped, as "%25". The fixed seed
    // repeats the same arguments on each run.
    for (int length : {0, 1, 255, 1019, 4096, 1 << 20}) {
        std::string argument(static_cast<size_t>(length), '\0');
        for (char& c : argument) c = static_cast<char>(random());
        const std::string encoded = Call("URLCharEncode", argument);
        EXPECT_EQ(encoded, model::Encode(argument)) << length;
        EXPECT_EQ(Call("URLCharDecode", encoded), argument) << length;
    }
}

TEST_F(URLMethods, ReadANullHandleOrANonPositiveLengthAsTheEmptyString) {
    for (const char* method : {"URLCharEncode", "URLCharDecode"}) {
        EXPECT_EQ(CallOnRecord(method, nullptr), "") << method;
        for (const int32_t length : {0, -1, -1024, INT32_MIN}) {
            HostStringRecord* s = emulator::NewString("abc", 3);
            s->length = length;
            EXPECT_EQ(CallOnRecord(method, s), "") << method << " " << length;
            // The true length goes back before the record is read and freed, so that the
            // comparison covers all three bytes.
            s->length = 3;
            EXPECT_EQ(emulator::StringBytes(s), "abc") << "the argument is unchanged";
            emulator::FreeString(s);
        }
    }
}

TEST_F(URLMethods, GiveNoStringWhereTheHostCannotAllocateOneAndTheHostRecordsWhich) {
    const struct {
        size_t limit;  // the longest string the host can allocate
        bool no_result;
        long failed;
        size_t failed_length;
    } cases[] = {
        {5, false, 0, 0},  // room for the argument "a b" and the result "a%20b"
        {4, true, 1, 5},   // the plugin's REALBuildString call gets no string
        {2, true, 1, 3},   // no argument, so the method is not called
    };
    for (const auto& c : cases) {
        Host().string_limit = c.limit;
        Host().strings_failed = 0;
        Host().failed_length = 0;
        // An empty result can also be a real one, so this flag tells a missing string apart.
        bool no_result = false;
        const std::string result = Call("URLCharEncode", "a b", &no_result);
        EXPECT_EQ(no_result, c.no_result) << c.limit;
        EXPECT_EQ(result, c.no_result ? "" : "a%20b") << c.limit;
        EXPECT_EQ(Host().strings_failed, c.failed) << c.limit;
        EXPECT_EQ(Host().failed_length, c.failed_length) << c.limit;
    }
}

TEST_F(URLMethods, NeverReadAtOrPastTheArgumentsLength) {
    std::mt19937 random(5);
    std::string arguments[2101];
    for (int length = 0; length <= 2100; ++length) {
        std::string& a = arguments[length];
        // "%" fills two of the seven places, so escapes often overlap or are cut short. A tail can
        // also complete one: "%" followed by "%4" decodes to "T".
        for (int i = 0; i < length; ++i) a += "%%4a~ x"[random() % 7];
    }
    for (const std::string& argument : arguments) {
        for (const std::string& tail :
             {std::string(), std::string("%"), std::string("%4"), model::kEveryByteValue}) {
            const std::string text = argument + tail;
            GuardedBytes guarded = MakeGuardedBytes(text);
            // The text starts one byte past the record's pointer, hence the minus 1, and ends
            // flush against the guard page, so reading one byte too many faults. The record is on
            // the stack and is never given to FreeString.
            HostStringRecord record = {1, guarded.data - 1, 0, static_cast<int32_t>(guarded.size)};
            ASSERT_EQ(CallOnRecord("URLCharEncode", &record), model::Encode(text)) << text.size();
            ASSERT_EQ(CallOnRecord("URLCharDecode", &record), model::Decode(text)) << text.size();
            FreeGuardedBytes(&guarded);
        }
    }
}

}  // namespace
