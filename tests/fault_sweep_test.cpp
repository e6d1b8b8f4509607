// Fails every heap call of the method frame in turn, transiently and persistently, in-process.
#include "fault_sweep.h"

#include <string>

#include "escape_premise.h"
#include "fault_heap.h"
#include "frame_harness.h"
#include "url_model.h"

namespace {

// Runs each method's byte step through the frame over the sweep arguments, with the fixture's
// fault heap installed for the length of the test. SweepHeapFaults is handed one call per method
// and argument, and that call reads heap.fail_at to tell which result to expect. The totals gather
// in a static until the suite ends.
class FaultSweep : public ::testing::Test {
  protected:
    static void TearDownTestSuite() { PrintSweepTotals("in-process frame", totals); }
    void SetUp() override { InstallFaultHeap(&heap); }
    void TearDown() override { RemoveFaultHeap(); }

    static SweepTotals totals;
    FaultHeap heap;
};
SweepTotals FaultSweep::totals;

TEST_F(FaultSweep, EveryFailedHeapCallGivesTheEmptyStringAndReleasesEachAllocationOnce) {
    const struct {
        const char* name;
        MethodStep step;
        std::string (*model)(const std::string&);
    } methods[] = {{"encode", EncodeByteStep, model::Encode},
                   {"decode", DecodeByteStep, model::Decode}};
    for (const SweepArgument& argument : SweepArguments()) {
        ExpectEscapedBytes(argument.name, "its bytes", argument.bytes, argument.escaped);
    }
    for (const auto& method : methods) {
        for (const SweepArgument& argument : SweepArguments()) {
            const std::string original = argument.bytes;
            const std::string input = argument.bytes;
            const auto* bytes = argument.null_handle
                                    ? nullptr
                                    : reinterpret_cast<const unsigned char*>(input.data());
            const auto length = static_cast<int32_t>(input.size());
            const SweepCall call = [&](const std::string& context) {
                const BuiltResult result = RunFrame(method.step, bytes, length);
                if (heap.fail_at == 0) {
                    EXPECT_EQ(result.bytes, method.model(input)) << context;
                } else {
                    EXPECT_EQ(result.bytes, "") << context;
                }
                EXPECT_EQ(input, original) << context << ": the argument is unchanged";
            };
            SweepHeapFaults(&heap, std::string(method.name) + " " + argument.name, call, &totals);
        }
    }
}

}  // namespace
