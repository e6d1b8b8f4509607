// Both methods called from many threads at once through the host emulator, the plugin's first
// lookup of REALBuildString among them.
#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "plugin_fixture.h"
#include "url_model.h"

namespace {

using emulator::Host;

constexpr int kThreads = 8;
constexpr int kCallsPerThread = 200;

// A random argument of escapes, cut-short escapes and bytes of every kind.
std::string RandomArgument(std::mt19937* random) {
    // Neighbouring pieces can join into new escapes: "%4" followed by "a" reads as "%4a".
    static const std::string kPieces[] = {"%", "%4", "%41", "%e9",  "a",
                                          " ", "+",  "~",   "\xE9", "%%"};
    std::string argument;
    // The length is a minimum from 0 to 2999. The last piece can overshoot it by up to two bytes,
    // and 0 gives the empty argument.
    const auto length = static_cast<int>((*random)() % 3000);
    while (static_cast<int>(argument.size()) < length) {
        argument += (*random)() % 4 == 0 ? std::string(1, static_cast<char>((*random)()))
                                         : kPieces[(*random)() % std::size(kPieces)];
    }
    return argument;
}

// Calls both methods on random arguments, and counts the results that differ from the model's.
void CallBothMethods(const emulator::MethodRecord* encode, const emulator::MethodRecord* decode,
                     unsigned seed, const std::atomic<bool>* go, int* wrong) {
    // The fixed seed gives a thread the same arguments and the same choice of methods on every
    // run; only the interleaving varies.
    std::mt19937 random(seed);
    while (!go->load()) std::this_thread::yield();
    for (int call = 0; call < kCallsPerThread; ++call) {
        const std::string argument = RandomArgument(&random);
        const bool encoding = random() % 2 == 0;
        const std::string result =
            emulator::CallMethodOnBytes(encoding ? *encode : *decode, argument, nullptr);
        if (result != (encoding ? model::Encode(argument) : model::Decode(argument))) ++*wrong;
    }
}

using ConcurrentCalls = FreshPlugin;

TEST_F(ConcurrentCalls, GiveTheModelsResultsOnEveryThreadFromTheFirstCallOn) {
    ASSERT_NO_FATAL_FAILURE(StartWithMethods());
    ASSERT_EQ(Lookups(emulator::kREALBuildString), 0) << "the first lookup must fall in the race";
    const emulator::MethodRecord* encode = emulator::FindMethod("URLCharEncode");
    const emulator::MethodRecord* decode = emulator::FindMethod("URLCharDecode");
    // The threads spin on this flag until all have been created, so that their first calls
    // overlap.
    std::atomic<bool> go{false};
    // Each thread writes its own element, so the counters need no atomics. The vector is never
    // resized, which keeps the pointers handed to the threads valid.
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back(CallBothMethods, encode, decode, 100u + static_cast<unsigned>(t), &go,
                             &wrong[static_cast<size_t>(t)]);
    }
    go.store(true);
    // Joining makes the plain counters readable here and keeps go and wrong alive for as long as a
    // thread uses them.
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(wrong[static_cast<size_t>(t)], 0) << "thread " << t;
    }
    // Several threads may find the function not yet looked up and each look it up, so 1 to 8
    // lookups are accepted for the 1600 calls.
    EXPECT_GE(Lookups(emulator::kREALBuildString), 1);
    EXPECT_LE(Lookups(emulator::kREALBuildString), kThreads) << "looked up at most once a thread";
    // Equal counts mean that no string made during the race was left unreleased.
    EXPECT_EQ(Host().strings_made, Host().strings_freed);
}

}  // namespace
