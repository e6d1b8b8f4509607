// Times both methods, the reference, the peers, memcpy and the floor on every kind of data and
// size, each case on 1 MB of different arguments. It also times whole calls of the built plugin
// through the host emulator.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_data.h"
#include "built_plugin.h"
#include "cycled_calls.h"
#include "host_emulator.h"
#include "implementations.h"

namespace {

constexpr size_t kArgumentSizes[] = {16, 256, 4096, 65536, 1048576};
constexpr size_t kWholeCallSizes[] = {16, 256};

// The arguments of a case and the method's output length for each, which the floor reads. Every
// implementation of the case goes through the same ones, so that their ratios compare like with
// like.
struct CaseCalls {
    std::vector<std::string> arguments;
    std::vector<size_t> output_lengths;
};

// Calls call on each argument of the case in turn, as often as the benchmark library asks.
void RunCall(benchmark::State& state, bench::MethodCall call, const CaseCalls* calls) {
    bench::TimeCycledCalls(state, calls->arguments, [call, calls](size_t i) {
        benchmark::DoNotOptimize(call(calls->arguments[i], calls->output_lengths[i]));
    });
}

// Names read "encode/url/boost/65536": method, kind of data, implementation, argument size.
void RegisterMethod(const char* method, bool decode) {
    const bench::MethodCall codec =
        decode ? bench::kImplementations[0].decode : bench::kImplementations[0].encode;
    for (int kind = 0; kind < bench::kDataKindCount; ++kind) {
        if (!decode && kind == bench::kAllEscaped) continue;
        for (const size_t size : kArgumentSizes) {
            const auto data = static_cast<bench::DataKind>(kind);
            // The registered benchmarks share these calls, which the process keeps.
            auto* calls = new CaseCalls{bench::CaseArguments(decode, data, size), {}};
            for (const std::string& argument : calls->arguments) {
                calls->output_lengths.push_back(codec(argument, 0));
            }
            for (int i = 0; i < bench::kImplementationCount; ++i) {
                const bench::Implementation& impl = bench::kImplementations[i];
                const std::string name = std::string(method) + "/" + bench::kDataKindNames[kind] +
                                         "/" + impl.name + "/" + std::to_string(size);
                benchmark::RegisterBenchmark(name.c_str(), RunCall,
                                             decode ? impl.decode : impl.encode, calls);
            }
        }
    }
}

// Calls the method through the host on each argument in turn, as often as the library asks.
void RunHostCall(benchmark::State& state, const emulator::MethodRecord* record,
                 const std::vector<std::string>& arguments) {
    bench::TimeCycledCalls(state, arguments, [record, &arguments](size_t i) {
        benchmark::DoNotOptimize(emulator::CallMethodOnBytes(*record, arguments[i], nullptr));
    });
}

// Names read "call/encode/plain/16"; false with a message when the plugin cannot be started.
bool RegisterWholeCalls() {
    if (!bench::StartBuiltPlugin("url_bench")) return false;
    for (const bool decode : {false, true}) {
        const emulator::MethodRecord* record =
            emulator::FindMethod(decode ? "URLCharDecode" : "URLCharEncode");
        for (const bench::DataKind kind : {bench::kPlainText, bench::kUrlText}) {
            for (const size_t size : kWholeCallSizes) {
                const std::string name = std::string("call/") + (decode ? "decode/" : "encode/") +
                                         bench::kDataKindNames[kind] + "/" + std::to_string(size);
                benchmark::RegisterBenchmark(name.c_str(), RunHostCall, record,
                                             bench::CaseArguments(decode, kind, size));
            }
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Initialize removes the library's own flags from argv, so whatever is left after it is
    // unknown and ends the run.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RegisterMethod("encode", false);
    RegisterMethod("decode", true);
    // A plugin that cannot start ends the program before any benchmark runs, including those
    // registered above that don't use it.
    if (!RegisterWholeCalls()) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
