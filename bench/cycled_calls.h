// The timing loop that every benchmark of a case shares: it goes through the case's arguments in
// turn, so that no one argument repeats until all of them have been used.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bench_data.h"

namespace bench {

// The bytes of calls arguments taken in turn from the first of arguments, going round again
// after the last.
inline int64_t CycledBytes(const std::vector<std::string>& arguments, int64_t calls) {
    const auto count = static_cast<int64_t>(arguments.size());
    if (count == 0) return 0;
    int64_t round_bytes = 0;
    int64_t rest_bytes = 0;
    for (int64_t i = 0; i < count; ++i) {
        const auto size = static_cast<int64_t>(arguments[static_cast<size_t>(i)].size());
        round_bytes += size;
        if (i < calls % count) rest_bytes += size;
    }
    return calls / count * round_bytes + rest_bytes;
}

// Calls call(i) for argument i of arguments, in turn and going round again after the last, as
// often as the benchmark library asks, and reports the bytes of the arguments that it took.
template <typename Call>
void TimeCycledCalls(benchmark::State& state, const std::vector<std::string>& arguments,
                     Call call) {
    const size_t count = arguments.size();
    size_t next = 0;
    for (auto _ : state) {
        call(next);
        next = next + 1 < count ? next + 1 : 0;
    }
    state.SetBytesProcessed(CycledBytes(arguments, state.iterations()));
}

}  // namespace bench
