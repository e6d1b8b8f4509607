// Compares where one call of a run step stops with where its byte steps stop, called one after
// another up to the frame's next growth. A run step must stop at that very place. The frame's
// headroom would hide a run step that went a few bytes further, but the byte steps never go there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "../../codec/url_codec.h"
#include "guarded_bytes.h"
#include "method_steps.h"
#include "output_difference.h"
#include "step_watch.h"

// What one step call, or several in a row, left: the result, the position and the output.
struct StepStop {
    bool goes_on;        // false when a step ended the frame's loop
    int32_t position;    // in the argument
    std::string output;  // the buffer's bytes up to the output's length
};

inline StepStop StopOf(bool goes_on, int32_t position, const WorkBuffer& output) {
    return {goes_on, position,
            std::string(reinterpret_cast<const char*>(output.block),
                        static_cast<size_t>(output.length))};
}

// The frame's tests before a step. The frame calls a step while its growth test would not fire
// and input is left.
inline bool FrameCallsAStep(int32_t position, int32_t input_length, const WorkBuffer& output) {
    return output.length + kWorkBufferHeadroom < output.capacity && position < input_length;
}

// The reference for a run step's stop: byte_step, called while the frame would call a step, up
// to the first call that ends the loop.
inline StepStop ByteStepsUntilGrowth(MethodStep byte_step, const unsigned char* input,
                                     int32_t input_length, int32_t position, WorkBuffer output) {
    bool goes_on = true;
    while (goes_on && FrameCallsAStep(position, input_length, output)) {
        goes_on = byte_step(input, input_length, &position, &output);
    }
    return StopOf(goes_on, position, output);
}

// One call of step, watched: a call that does not return, or consumes nothing, stops the process
// with a message that names the step (step_watch.h).
inline StepStop WatchedStepStop(MethodStep step, const unsigned char* input, int32_t input_length,
                                int32_t position, WorkBuffer output) {
    const bool goes_on = step_watch::Watched(step)(input, input_length, &position, &output);
    return StopOf(goes_on, position, output);
}

inline std::string DescribeStop(const StepStop& stop) {
    return "position " + std::to_string(stop.position) + " with " +
           std::to_string(stop.output.size()) + " bytes of output, " +
           (stop.goes_on ? "going on" : "ending the loop");
}

// How the run step's stop differs from its byte steps'; empty when it does not. The call began at
// position in argument with length bytes of output. The report names the first output byte that
// differs, if one does, and the argument bytes that give it.
inline std::string StopMismatch(const MethodSteps& steps, const std::string& argument,
                                int32_t position, int32_t length, const StepStop& reference,
                                const StepStop& run) {
    const bool same_stop = run.goes_on == reference.goes_on && run.position == reference.position &&
                           run.output.size() == reference.output.size();
    if (same_stop && run.output == reference.output) return "";
    const std::string stop = same_stop ? "the run step stops where its byte steps do"
                                       : "the run step stops at " + DescribeStop(run) +
                                             "; its byte steps stop at " + DescribeStop(reference);
    const std::string difference = DescribeOutputDifference(
        steps.token, argument, static_cast<size_t>(position), static_cast<size_t>(length),
        reference.output, run.output, "the byte steps'");
    return stop + (difference.empty() ? "; the output bytes agree" : "; " + difference);
}

// Memory for a work buffer of the first capacity, ending at an inaccessible page, for the run
// step's calls.
inline GuardedBytes MakeGuardedBuffer() {
    return MakeGuardedSpace(static_cast<size_t>(kWorkBufferInitialCapacity));
}

// Fills bytes as a buffer is before a call: length bytes that earlier steps wrote, then bytes not
// yet written.
inline void FillEarlierOutput(unsigned char* bytes, int32_t length) {
    for (int32_t i = 0; i < kWorkBufferInitialCapacity; ++i) {
        bytes[i] = static_cast<unsigned char>(i < length ? 'A' + i % 26 : 0xEE);
    }
}

// Compares where the run step and the byte steps of a method stop, from position in argument,
// in a work buffer of the first capacity with room bytes left before the growth. room starts at
// 1, since the frame calls a step only then. The run step writes to buffer, which comes from
// MakeGuardedBuffer. Returns how the stops differ; empty when they do not.
inline std::string CompareStops(const MethodSteps& steps, const GuardedBytes& argument,
                                int32_t position, int32_t room, GuardedBytes* buffer) {
    const int32_t length = kWorkBufferInitialCapacity - kWorkBufferHeadroom - room;
    const auto input_length = static_cast<int32_t>(argument.size);
    std::vector<unsigned char> reference_buffer(static_cast<size_t>(kWorkBufferInitialCapacity));
    FillEarlierOutput(reference_buffer.data(), length);
    const StepStop reference =
        ByteStepsUntilGrowth(steps.byte_step, argument.data, input_length, position,
                             {reference_buffer.data(), kWorkBufferInitialCapacity, length});
    FillEarlierOutput(buffer->data, length);
    const StepStop run = WatchedStepStop(steps.run_step, argument.data, input_length, position,
                                         {buffer->data, kWorkBufferInitialCapacity, length});
    const std::string text(reinterpret_cast<const char*>(argument.data), argument.size);
    const std::string mismatch = StopMismatch(steps, text, position, length, reference, run);
    return mismatch.empty() ? mismatch : std::string(steps.name) + ": " + mismatch;
}
