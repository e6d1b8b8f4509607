// The reports of a run step that differs from its byte steps, for a whole call and for one call's
// stop. Each fixture is tiny, so its first differing byte and its argument position are known. A
// wrong position in a report would send its reader to the wrong bytes.
#include "output_difference.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "method_steps.h"
#include "observed_frame.h"
#include "step_stop.h"

namespace {

TEST(OutputDifference, NamesTheFirstDifferingByteAndTheArgumentBytesThatGiveIt) {
    const struct {
        const char* name;
        const MethodSteps* steps;
        std::string argument;
        std::string reference;
        std::string run;
        std::string report;
    } cases[] = {
        {"a wrong hex digit of an escape", &kEncodeSteps, "a b/c", "a%20b%2Fc", "a%20b%2Gc",
         "the outputs first differ at output byte 7, where the run step's output has 9 bytes and "
         "the byte step's 9; argument byte 3 gives output bytes 5-7; the run step's output from "
         "byte 0: `a%20b%2[G]c`; the byte step's from byte 0: `a%20b%2[F]c`; the argument from "
         "byte 0: `a<20>b[/]c`; the model's output has `F` there, as the byte step's does"},
        {"a byte too many at the end", &kEncodeSteps, "~x", "%7Ex", "%7Exx",
         "the outputs first differ at output byte 4, where the run step's output has 5 bytes and "
         "the byte step's 4; the model writes no byte there, since its output ends at byte 4 with "
         "the argument; the run step's output from byte 0: `%7Ex[x]`; the byte step's from byte "
         "0: `%7Ex[]`; the argument from byte 0: `~x[]`; the model's output ends there, as the "
         "byte step's does"},
        {"a plain byte far into the argument", &kEncodeSteps, "0123456789abcdefghij",
         "0123456789abcdefghij", "0123456789abcdefgXij",
         "the outputs first differ at output byte 17, where the run step's output has 20 bytes "
         "and the byte step's 20; argument byte 17 gives output byte 17; the run step's output "
         "from byte 9: `9abcdefg[X]ij`; the byte step's from byte 9: `9abcdefg[h]ij`; the "
         "argument from byte 9: `9abcdefg[h]ij`; the model's output has `h` there, as the byte "
         "step's does"},
        {"a wrong byte from an escape", &kDecodeSteps, "ab%41%42c", "abABc", "abAXc",
         "the outputs first differ at output byte 3, where the run step's output has 5 bytes and "
         "the byte step's 5; argument bytes 5-7 give output byte 3; the run step's output from "
         "byte 0: `abA[X]c`; the byte step's from byte 0: `abA[B]c`; the argument from byte 0: "
         "`ab%41[%42]c`; the model's output has `B` there, as the byte step's does"},
        {"a cut-short escape decoded", &kDecodeSteps, "x%4", "x%4", "x\x04",
         "the outputs first differ at output byte 1, where the run step's output has 2 bytes and "
         "the byte step's 3; argument bytes 1-2 give output bytes 1-2; the run step's output "
         "from byte 0: `x[<04>]`; the byte step's from byte 0: `x[%]4`; the argument from byte 0: "
         "`x[%4]`; the model's output has `%` there, as the byte step's does"},
        {"a byte step that leaves the model first", &kDecodeSteps, "%41%42", "a?", "aB",
         "the outputs first differ at output byte 1, where the run step's output has 2 bytes and "
         "the byte step's 2; argument bytes 3-5 give output byte 1; the run step's output from "
         "byte 0: `a[B]`; the byte step's from byte 0: `a[?]`; the argument from byte 0: "
         "`%41[%42]`; the byte step's output already leaves the model's at byte 0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DescribeOutputDifference(c.steps->token, c.argument, 0, 0, c.reference, c.run,
                                           "the byte step's"),
                  c.report)
            << c.name;
    }
}

TEST(OutputDifference, IsEmptyWhenBothOutputsAreTheSame) {
    EXPECT_EQ(DescribeOutputDifference(model::EncodeToken, "a b", 0, 0, "a%20b", "a%20b", "its"),
              "");
}

// An observed frame call with these output bytes and this heap log, for the fixtures below.
ObservedFrame Frame(const std::string& bytes, const std::string& heap_log) {
    return {{false, bytes}, 3, heap_log, ""};
}

TEST(ObservedFrame, ReportsTheOutputFirstAndTheHeapCallsAfterIt) {
    const struct {
        const char* name;
        ObservedFrame reference;
        ObservedFrame run;
        std::string report;
    } cases[] = {
        {"other bytes, the same heap calls", Frame("a%20b", "a1024 r5 f"),
         Frame("a%21b", "a1024 r5 f"),
         "the outputs first differ at output byte 3, where the run step's output has 5 bytes and "
         "the byte step's 5; argument byte 1 gives output bytes 1-3; the run step's output from "
         "byte 0: `a%2[1]b`; the byte step's from byte 0: `a%2[0]b`; the argument from byte 0: "
         "`a[<20>]b`; the model's output has `0` there, as the byte step's does; both steps make "
         "the heap calls a1024 r5 f"},
        {"the same bytes, other heap calls", Frame("a%20b", "a1024 r5 f"),
         Frame("a%20b", "a1024 r2048 r5 f"),
         "both steps give the same 5 output bytes; the run step's heap calls a1024 r2048 r5 f "
         "differ from the byte step's a1024 r5 f"},
        {"the run step's result empty after a failure", Frame("a%20b", "a1024 r5 f"),
         Frame("", "a1024 r2048! f"),
         "the run step's result is empty after a failed heap call, and the byte step's has 5 "
         "bytes; the run step's heap calls a1024 r2048! f differ from the byte step's a1024 r5 f"},
        {"the byte step's result empty after a failure", Frame("", "a1024 r5! f"),
         Frame("a%20b", "a1024 r5 f"),
         "the byte step's result is empty after a failed heap call, and the run step's has 5 "
         "bytes; the run step's heap calls a1024 r5 f differ from the byte step's a1024 r5! f"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FrameMismatch(kEncodeSteps, "a b", c.reference, c.run), c.report) << c.name;
    }
}

TEST(ObservedFrame, ReportsAnAllocationReleasedWronglyAlsoWhenAllElseAgrees) {
    ObservedFrame run = Frame("", "a1024 f f");
    run.heap_faults = "released an allocation it did not own";
    EXPECT_EQ(FrameMismatch(kDecodeSteps, "", Frame("", "a1024 f f"), run),
              "both steps give the empty result; both steps make the heap calls a1024 f f; the "
              "run step released an allocation it did not own");
}

// A run step's call begins after earlier output. The report counts output bytes from the
// buffer's start, and maps the call's bytes to the argument from the call's position on.
TEST(StepStop, ReportsTheArgumentBytesFromTheCallsPositionOn) {
    const std::string argument = "ab c/d";
    const StepStop reference = {true, 6, "AB%20c%2Fd"};
    const struct {
        const char* name;
        bool goes_on;
        int32_t position;
        std::string output;
        std::string report;
    } cases[] = {
        {"a wrong hex digit", true, 6, "AB%20c%2Gd",
         "the run step stops where its byte steps do; the outputs first differ at output byte 8, "
         "where the run step's output has 10 bytes and the byte steps' 10; argument byte 4 gives "
         "output bytes 6-8; the run step's output from byte 0: `AB%20c%2[G]d`; the byte steps' "
         "from byte 0: `AB%20c%2[F]d`; the argument from byte 0: `ab<20>c[/]d`; the model's "
         "output has `F` there, as the byte steps' does"},
        {"a byte of the earlier output changed", true, 6, "XB%20c%2Fd",
         "the run step stops where its byte steps do; the outputs first differ at output byte 0, "
         "where the run step's output has 10 bytes and the byte steps' 10; the call's output "
         "starts at byte 2, so the run step changed a byte written before it; the run step's "
         "output from byte 0: `[X]B%20c%2F`; the byte steps' from byte 0: `[A]B%20c%2F`"},
        {"a stop one token early", true, 4, "AB%20c",
         "the run step stops at position 4 with 6 bytes of output, going on; its byte steps stop "
         "at position 6 with 10 bytes of output, going on; the outputs first differ at output "
         "byte 6, where the run step's output has 6 bytes and the byte steps' 10; argument byte "
         "4 gives output bytes 6-8; the run step's output from byte 0: `AB%20c[]`; the byte "
         "steps' from byte 0: `AB%20c[%]2Fd`; the argument from byte 0: `ab<20>c[/]d`; the "
         "model's output has `%` there, as the byte steps' does"},
        {"a stop at the same bytes that ends the loop", false, 6, "AB%20c%2Fd",
         "the run step stops at position 6 with 10 bytes of output, ending the loop; its byte "
         "steps stop at position 6 with 10 bytes of output, going on; the output bytes agree"},
    };
    for (const auto& c : cases) {
        const StepStop run = {c.goes_on, c.position, c.output};
        EXPECT_EQ(StopMismatch(kEncodeSteps, argument, 2, 2, reference, run), c.report) << c.name;
    }
}

}  // namespace
