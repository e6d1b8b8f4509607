// Catches a method step that would keep the frame from ever ending: a step that returns without
// consuming input, or one that does not return at all. Either stops the process at once, with a
// message that names the step, the argument's length and the position, rather than leaving the
// test to wait out its time limit.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "../../codec/url_codec.h"
#include "method_steps.h"

namespace step_watch {

// A step call that has not returned after this long is taken to hang. Each call writes at most
// about one growth's worth of output, some 1024 bytes, which takes microseconds in every build.
// The wait is well below the 5 s that most tests may take, so the watch reports a hang before the
// time limit does.
constexpr auto kHangAfter = std::chrono::seconds(2);  // as the message says
constexpr auto kLookEvery = std::chrono::milliseconds(100);

// The step call in progress, as the watcher thread reads it. The one thread that runs frames
// writes these fields. They are atomic, so that the watcher reads them without a race.
struct CallInProgress {
    std::atomic<MethodStep> step{nullptr};  // null between calls
    std::atomic<uint32_t> calls{0};         // step calls begun, so far
    std::atomic<int32_t> input_length{0};
    std::atomic<int32_t> position{0};  // where the call began
    std::atomic<int32_t> output_length{0};
    std::atomic<int32_t> capacity{0};
};
inline CallInProgress call_in_progress;

// Prints what a step call did wrong, with the step's name and where it was called, and stops.
[[noreturn]] inline void Stop(const char* what, MethodStep step, int32_t input_length,
                              int32_t position, int32_t output_length, int32_t capacity) {
    const char* method = "a method";
    const char* kind = "step";
    for (const MethodSteps* steps : {&kEncodeSteps, &kDecodeSteps}) {
        if (step == steps->byte_step || step == steps->run_step) {
            method = steps->name;
            kind = step == steps->byte_step ? "byte step" : "run step";
        }
    }
    std::fprintf(stderr,
                 "step watch: %s's %s %s: called at position %d of an argument of %d bytes, with "
                 "%d output bytes in a buffer of %d\n",
                 method, kind, what, position, input_length, output_length, capacity);
    std::fflush(stderr);
    std::abort();
}

// The thread that watches the step calls. It ends, and is joined, as the process exits, so that
// no thread outlives the tests (ThreadSanitizer waits a second at exit for one that does).
struct Watcher {
    std::mutex lock;
    std::condition_variable wake;
    bool stopping = false;
    std::thread thread;

    ~Watcher() {
        {
            const std::lock_guard<std::mutex> hold(lock);
            stopping = true;
        }
        wake.notify_one();
        if (thread.joinable()) thread.join();
    }
};

// Looks at the call in progress every kLookEvery, and stops the process when the same call has
// been in progress for kHangAfter.
inline void WatchCalls(Watcher* watcher) {
    uint32_t seen_calls = 0;
    auto seen_since = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> hold(watcher->lock);
    while (!watcher->wake.wait_for(hold, kLookEvery, [watcher] { return watcher->stopping; })) {
        const auto now = std::chrono::steady_clock::now();
        const uint32_t calls = call_in_progress.calls.load();
        const MethodStep step = call_in_progress.step.load();
        if (step == nullptr || calls != seen_calls) {
            seen_calls = calls;
            seen_since = now;
            continue;
        }
        if (now - seen_since < kHangAfter) continue;
        Stop("has not returned in 2 s: a loop in it does not end", step,
             call_in_progress.input_length.load(), call_in_progress.position.load(),
             call_in_progress.output_length.load(), call_in_progress.capacity.load());
    }
}

// Starts the thread that watches the step calls, once for the process.
inline void StartWatching() {
    static Watcher watcher;
    static const bool started = (watcher.thread = std::thread(WatchCalls, &watcher), true);
    (void)started;
}

// The step that WatchedStep runs for the frame call in progress. As with call_in_progress, only the
// thread that runs frames sets and reads it. It is not thread_local: mingw reaches a thread_local
// through a function that takes a lock, and that would cost a lock at every step.
inline MethodStep watched_step = nullptr;

// Runs watched_step, and stops the process when it does not return, or returns true without
// consuming input, which would make the frame call it again forever.
inline bool WatchedStep(const unsigned char* input, int32_t input_length, int32_t* position,
                        WorkBuffer* output) {
    const int32_t at = *position;
    call_in_progress.input_length.store(input_length, std::memory_order_relaxed);
    call_in_progress.position.store(at, std::memory_order_relaxed);
    call_in_progress.output_length.store(output->length, std::memory_order_relaxed);
    call_in_progress.capacity.store(output->capacity, std::memory_order_relaxed);
    call_in_progress.step.store(watched_step, std::memory_order_relaxed);
    call_in_progress.calls.store(call_in_progress.calls.load(std::memory_order_relaxed) + 1,
                                 std::memory_order_release);
    const bool goes_on = watched_step(input, input_length, position, output);
    call_in_progress.step.store(nullptr, std::memory_order_release);
    if (goes_on && *position <= at) {
        Stop("returned without consuming input, so the frame would call it forever", watched_step,
             input_length, at, output->length, output->capacity);
    }
    return goes_on;
}

// step, watched: starts the watch and returns WatchedStep, which runs step.
inline MethodStep Watched(MethodStep step) {
    StartWatching();
    watched_step = step;
    return WatchedStep;
}

}  // namespace step_watch
