// Each method's two steps, for the tests and the benchmarks. The byte step, run by the method
// frame, is the reference. The run step, which the handler uses, must match the reference in its
// result bytes and in every heap call.
#pragma once

#include <array>
#include <ostream>

#include "../../codec/url_codec.h"
#include "url_model.h"

struct MethodSteps {
    const char* name;
    MethodStep byte_step;
    MethodStep run_step;
    model::TokenRule token;  // the model's tokens: reports map output bytes to the argument by them
};

inline constexpr MethodSteps kEncodeSteps = {"URLCharEncode", EncodeByteStep, EncodeRunStep,
                                             model::EncodeToken};
inline constexpr MethodSteps kDecodeSteps = {"URLCharDecode", DecodeByteStep, DecodeRunStep,
                                             model::DecodeToken};

// One of a method's two steps, with the name by which a test over both steps reports it.
struct NamedStep {
    const char* name;  // "ByteStep" or "RunStep"
    MethodStep step;
};

// Prints the step's name, which also names the test that runs it.
inline void PrintTo(const NamedStep& step, std::ostream* out) { *out << step.name; }

// The method's byte step and run step, for tests that run each case over both.
constexpr std::array<NamedStep, 2> BothSteps(const MethodSteps& steps) {
    return {{{"ByteStep", steps.byte_step}, {"RunStep", steps.run_step}}};
}
