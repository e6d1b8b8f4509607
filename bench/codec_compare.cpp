// codec_compare: times the codec's run steps alone, one benchmark per method, kind of data and
// size. scripts/bench.sh --compare builds it once with the working tree's codec and once with
// each revision's, so that every build sees the same arguments and the same timing loop.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <type_traits>

#include "bench_data.h"
#include "url_codec.h"

namespace {

constexpr size_t kArgumentSizes[] = {16, 256, 4096, 65536, 1048576};

// Result builders that keep only the output's length: the frame's, which takes a context, and
// that of revisions before the context, which takes none.
void* KeepCount(void* context, const unsigned char* /*bytes*/, int32_t count) {
    *static_cast<int32_t*>(context) = count;
    return context;
}
int32_t kept_count = 0;
[[maybe_unused]] void* KeepCountAlone(const unsigned char* /*bytes*/, int32_t count) {
    kept_count = count;
    return &kept_count;
}

// One call of the frame with step over argument, with whichever builder the frame takes;
// returns the output's length.
template <typename Frame, typename Step>
int32_t CallFrame(Frame frame, Step step, const std::string& argument) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(argument.data());
    const auto length = static_cast<int32_t>(argument.size());
    if constexpr (std::is_invocable_v<Frame, const unsigned char*, int32_t, Step,
                                      decltype(&KeepCount), void*>) {
        int32_t count = 0;
        frame(bytes, length, step, KeepCount, &count);
        return count;
    } else {
        frame(bytes, length, step, KeepCountAlone);
        return kept_count;
    }
}

template <typename Step>
void RunCalls(benchmark::State& state, Step step, const std::string& argument) {
    for (auto _ : state) benchmark::DoNotOptimize(CallFrame(&RunMethodFrame, step, argument));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * argument.size()));
}

}  // namespace

// Names read "encode/url/65536": method, kind of data, argument size.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    for (const bool decode : {false, true}) {
        for (int kind = 0; kind < bench::kDataKindCount; ++kind) {
            if (!decode && kind == bench::kAllEscaped) continue;
            const auto data = static_cast<bench::DataKind>(kind);
            for (const size_t size : kArgumentSizes) {
                const std::string name = std::string(decode ? "decode/" : "encode/") +
                                         bench::kDataKindNames[kind] + "/" + std::to_string(size);
                benchmark::RegisterBenchmark(
                    name.c_str(), RunCalls<decltype(&EncodeRunStep)>,
                    decode ? &DecodeRunStep : &EncodeRunStep,
                    decode ? bench::DecodeArgument(data, size) : bench::EncodeArgument(data, size));
            }
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
