// The fault sweep on the built plugin file. The fault heap takes over the file's own heap imports,
// and the host emulator calls the methods.
#include <cstring>
#include <string>

#include "fault_heap.h"
#include "fault_sweep.h"
#include "plugin_fixture.h"
#include "url_model.h"

namespace {

using emulator::Host;
using emulator::HostStringRecord;

class PluginFaultSweep : public FreshPlugin {
  protected:
    static void TearDownTestSuite() { PrintSweepTotals("plugin file", totals); }
    void SetUp() override {
        FreshPlugin::SetUp();
        ASSERT_NO_FATAL_FAILURE(StartWithMethods());
        std::string error;
        ASSERT_TRUE(InstallPluginFaultHeap(plugin.module, &heap, &error)) << error;
    }
    void TearDown() override {
        EXPECT_TRUE(RemovePluginFaultHeap());
        EXPECT_EQ(Host().strings_made, Host().strings_freed) << "every host string is freed";
        FreshPlugin::TearDown();
    }

    void SweepOneArgument(const char* method, const SweepArgument& argument);
    void SweepBothMethods(bool lacks_builder);

    static SweepTotals totals;
    FaultHeap heap;
};
SweepTotals PluginFaultSweep::totals;

// A host string's record and bytes, terminator included, to show that a call left it alone.
std::string Snapshot(const HostStringRecord* s) {
    if (s == nullptr) return "null";
    std::string text(reinterpret_cast<const char*>(s), sizeof *s);
    text.append(reinterpret_cast<const char*>(s->buffer), static_cast<size_t>(s->length) + 2);
    return text;
}

TEST_F(PluginFaultSweep, ACleanCallMakesTheFramesHeapCallsThroughTheTakenOverImports) {
    EXPECT_EQ(Call("URLCharEncode", ""), "");
    EXPECT_EQ(DescribeHeapLog(heap.log), "a1024 f");
    heap = FaultHeap{};
    EXPECT_EQ(Call("URLCharDecode", std::string(1019, 'a')), std::string(1019, 'a'));
    EXPECT_EQ(DescribeHeapLog(heap.log), "a1024 r2048 r1019 f");
    ASSERT_TRUE(RemovePluginFaultHeap());
    heap = FaultHeap{};
    EXPECT_EQ(Call("URLCharEncode", "a b"), "a%20b");
    EXPECT_TRUE(heap.log.empty()) << "the restored imports bypass the fault heap";
}

// Sweeps one method over one argument. The expected result is null where the host lacks
// REALBuildString. Elsewhere it is the empty string after a failure, and the model's bytes when
// no heap call fails.
void PluginFaultSweep::SweepOneArgument(const char* method, const SweepArgument& argument) {
    const bool lacks_builder = Host().lacks[emulator::kREALBuildString];
    const emulator::MethodRecord* record = emulator::FindMethod(method);
    ASSERT_NE(record, nullptr);
    const auto length = static_cast<int32_t>(argument.bytes.size());
    HostStringRecord* input =
        argument.null_handle ? nullptr : emulator::NewString(argument.bytes.data(), length);
    const std::string before = Snapshot(input);
    const std::string expected = std::strcmp(method, "URLCharEncode") == 0
                                     ? model::Encode(argument.bytes)
                                     : model::Decode(argument.bytes);
    const SweepCall call = [&](const std::string& context) {
        HostStringRecord* result = emulator::CallMethod(*record, input);
        if (lacks_builder) {
            EXPECT_EQ(result, nullptr) << context;
        } else {
            EXPECT_NE(result, nullptr) << context;
            EXPECT_EQ(emulator::StringBytes(result), heap.fail_at == 0 ? expected : "") << context;
        }
        emulator::FreeString(result);
        EXPECT_EQ(Snapshot(input), before) << context << ": the argument is unchanged";
    };
    const std::string name = std::string(method) + " " + argument.name +
                             (lacks_builder ? ", host without REALBuildString" : "");
    SweepHeapFaults(&heap, name, call, &totals);
    emulator::FreeString(input);
}

// A host without REALBuildString must lack it from the plugin's first call on, since a found
// entry stays cached.
void PluginFaultSweep::SweepBothMethods(bool lacks_builder) {
    Host().lacks[emulator::kREALBuildString] = lacks_builder;
    for (const char* method : {"URLCharEncode", "URLCharDecode"}) {
        for (const SweepArgument& argument : SweepArguments()) SweepOneArgument(method, argument);
    }
}

TEST_F(PluginFaultSweep, EveryFailedHeapCallGivesTheEmptyString) { SweepBothMethods(false); }

TEST_F(PluginFaultSweep, EveryCallGivesTheNullHandleWhereTheHostLacksREALBuildString) {
    SweepBothMethods(true);
}

}  // namespace
