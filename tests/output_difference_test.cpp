// The report of a run step's output that differs from its byte steps', on tiny fixtures whose
// first differing byte and argument position are known: a wrong position in a report would send
// its reader to the wrong bytes.
#include "output_difference.h"

#include <gtest/gtest.h>

#include <string>

#include "method_steps.h"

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

}  // namespace
