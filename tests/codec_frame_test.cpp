// The method frame: its heap calls, its growths, its failures and their clean-up.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "fault_heap.h"
#include "frame_harness.h"

namespace {

struct FrameCase {
    const char* name;
    MethodStep step;
    std::string input;
    const char* heap_calls;
};

// The fixture's FaultHeap records the codec's heap calls and can fail one by number. In the
// described log, a is an allocation, r a resize and f a release, with sizes in bytes, and !
// follows a call that failed.
class MethodFrame : public ::testing::Test {
  protected:
    void SetUp() override { InstallFaultHeap(&heap); }
    // codec_heap is shared by the whole process, so it is restored before the fixture's heap is
    // destroyed.
    void TearDown() override { RemoveFaultHeap(); }
    FaultHeap heap;
};

// 1018 bytes plus 5 make 1023 and stay in the first 1024; 1019 plus 5 make 1024 and grow. The last
// resize trims to the final length, and an empty result skips it. A space encodes to three bytes,
// so 340 of them end at 1020, after a growth. A cut-short escape at the end of the input is added
// with no growth: 1018 plain bytes and a final % reach 1019 within the first 1024.
TEST_F(MethodFrame, GrowsBy1024BytesWheneverLengthPlusFiveReachesTheCapacity) {
    const FrameCase cases[] = {
        {"empty argument", EncodeByteStep, "", "a1024 f"},
        {"1018 copied bytes", EncodeByteStep, std::string(1018, 'a'), "a1024 r1018 f"},
        {"1019 copied bytes", EncodeByteStep, std::string(1019, 'a'), "a1024 r2048 r1019 f"},
        {"2043 copied bytes", EncodeByteStep, std::string(2043, 'a'), "a1024 r2048 r3072 r2043 f"},
        {"339 spaces", EncodeByteStep, std::string(339, ' '), "a1024 r1017 f"},
        {"340 spaces", EncodeByteStep, std::string(340, ' '), "a1024 r2048 r1020 f"},
        {"1018 plain bytes and a final %", DecodeByteStep, std::string(1018, 'a') + "%",
         "a1024 r1019 f"},
        {"1017 plain bytes and a final %4", DecodeByteStep, std::string(1017, 'a') + "%4",
         "a1024 r1019 f"},
        {"1019 plain bytes to decode", DecodeByteStep, std::string(1019, 'a'),
         "a1024 r2048 r1019 f"},
        {"%41 1018 times", DecodeByteStep, Repeat("%41", 1018), "a1024 r1018 f"},
        {"%41 1019 times", DecodeByteStep, Repeat("%41", 1019), "a1024 r2048 r1019 f"},
    };
    for (const FrameCase& c : cases) {
        heap.log.clear();
        RunFrame(c.step, c.input);
        EXPECT_EQ(DescribeHeapLog(heap.log), c.heap_calls) << c.name;
        EXPECT_EQ(HeapLogFaults(heap.log), "") << c.name;
    }
}

// The non-null rows point at readable text, so only the length can stop the copying.
TEST_F(MethodFrame, ReadsNothingForANullOrNonPositiveLength) {
    const std::string text = "abc";
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const struct {
        const unsigned char* input;
        int32_t length;
    } cases[] = {{nullptr, 0}, {bytes, 0}, {bytes, -1}, {bytes, INT32_MIN}};
    for (const auto& c : cases) {
        heap.log.clear();
        const BuiltResult result = RunFrame(EncodeByteStep, c.input, c.length);
        EXPECT_EQ(result.bytes, "") << c.length;
        EXPECT_FALSE(result.from_null) << "the empty result is built from the buffer";
        EXPECT_EQ(DescribeHeapLog(heap.log), "a1024 f") << c.length;
    }
}

// fail_at counts heap calls from 1. For 2043 bytes these are the allocation, the growths to 2048
// and 3072, and the trim, so 3 fails the second growth and 4 the trim. After a failed first
// allocation there is nothing to release, hence no f and a result built from null.
TEST_F(MethodFrame, ReturnsTheEmptyStringAndReleasesOnceAfterAnyMemoryFailure) {
    const struct {
        const char* name;
        std::string input;
        int fail_at;
        const char* heap_calls;
        bool from_null;
    } cases[] = {
        {"first allocation", "abc", 1, "a1024!", true},
        {"trim", std::string(1018, 'a'), 2, "a1024 r1018! f", false},
        {"growth after the last byte step", std::string(1019, 'a'), 2, "a1024 r2048! f", false},
        {"growth in the middle", std::string(2043, 'a'), 3, "a1024 r2048 r3072! f", false},
        {"trim after growth", std::string(2043, 'a'), 4, "a1024 r2048 r3072 r2043! f", false},
    };
    for (const auto& c : cases) {
        // Assigning a whole new FaultHeap drops the last row's log and sets the next failure,
        // while the object installed by SetUp keeps its address.
        heap = FaultHeap{.fail_at = c.fail_at};
        const std::string argument = c.input;
        const BuiltResult result = RunFrame(EncodeByteStep, argument);
        EXPECT_EQ(result.bytes, "") << c.name;
        EXPECT_EQ(result.from_null, c.from_null) << c.name;
        EXPECT_EQ(DescribeHeapLog(heap.log), c.heap_calls) << c.name;
        EXPECT_EQ(HeapLogFaults(heap.log), "") << c.name;
        EXPECT_EQ(argument, c.input) << c.name;
    }
}

// GrowWorkBuffer refuses a growth past the largest signed capacity without a heap call. A failed
// resize leaves the buffer's memory as it was: the buffer still owns it, and it is released once.
TEST_F(MethodFrame, GrowWorkBufferLeavesTheBufferAsItWasWhenItCannotGrow) {
    const struct {
        int32_t capacity;
        const char* heap_calls;
    } cases[] = {
        {1024, "a1024 r2048! f"},
        {INT32_MAX - 1023, "a1024 f"},
        {INT32_MAX - 1, "a1024 f"},
        {INT32_MAX, "a1024 f"},
    };
    for (const auto& c : cases) {
        heap = FaultHeap{.fail_at = 2};  // fails the resize, the call after the allocation
        auto* memory = static_cast<unsigned char*>(codec_heap.allocate(1024));
        ASSERT_NE(memory, nullptr);
        // The block really holds 1024 bytes whatever capacity the row claims, which is harmless
        // because nothing is written to it. The last value puts the buffer where length plus five
        // reaches the capacity.
        WorkBuffer buffer = {memory, c.capacity, c.capacity - 5};
        EXPECT_FALSE(GrowWorkBuffer(&buffer)) << c.capacity;
        EXPECT_EQ(buffer.capacity, c.capacity) << c.capacity;
        EXPECT_EQ(buffer.block, memory) << c.capacity;
        codec_heap.release(buffer.block);
        EXPECT_EQ(DescribeHeapLog(heap.log), c.heap_calls) << c.capacity;
        EXPECT_EQ(HeapLogFaults(heap.log), "") << c.capacity;
    }
}

TEST(NextCapacity, Adds1024BytesUpToTheLargestSignedValue) {
    const struct {
        int32_t capacity;
        bool grows;
        int32_t next;
    } cases[] = {{1024, true, 2048},
                 {INT32_MAX - 1024, true, INT32_MAX},
                 {INT32_MAX - 1023, false, 0},
                 {INT32_MAX, false, 0}};
    for (const auto& c : cases) {
        // The rows that refuse to grow expect this 0 back, so a refused growth must not leave an
        // overflowed capacity in next.
        int32_t next = 0;
        EXPECT_EQ(NextCapacity(c.capacity, &next), c.grows) << c.capacity;
        EXPECT_EQ(next, c.next) << c.capacity;
    }
}

}  // namespace
