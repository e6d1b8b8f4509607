// Times both methods, the reference, the peers, memcpy and the floor on every kind of data and
// size. It also times whole calls of the built plugin through the host emulator.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_data.h"
#include "built_plugin.h"
#include "host_emulator.h"
#include "implementations.h"

namespace {

constexpr size_t kArgumentSizes[] = {16, 256, 4096, 65536, 1048576};
constexpr size_t kWholeCallSizes[] = {16, 256};

void RunCall(benchmark::State& state, bench::MethodCall call, const std::string& argument,
             size_t output_length) {
    for (auto _ : state) benchmark::DoNotOptimize(call(argument, output_length));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * argument.size()));
}

// Names read "encode/url/boost/65536": method, kind of data, implementation, argument size.
void RegisterMethod(const char* method, bool decode) {
    for (int kind = 0; kind < bench::kDataKindCount; ++kind) {
        if (!decode && kind == bench::kAllEscaped) continue;
        for (const size_t size : kArgumentSizes) {
            const auto data = static_cast<bench::DataKind>(kind);
            const std::string argument =
                decode ? bench::DecodeArgument(data, size) : bench::EncodeArgument(data, size);
            const bench::MethodCall codec =
                decode ? bench::kImplementations[0].decode : bench::kImplementations[0].encode;
            const size_t output_length = codec(argument, 0);
            for (int i = 0; i < bench::kImplementationCount; ++i) {
                const bench::Implementation& impl = bench::kImplementations[i];
                const std::string name = std::string(method) + "/" + bench::kDataKindNames[kind] +
                                         "/" + impl.name + "/" + std::to_string(size);
                benchmark::RegisterBenchmark(name.c_str(), RunCall,
                                             decode ? impl.decode : impl.encode, argument,
                                             output_length);
            }
        }
    }
}

void RunHostCall(benchmark::State& state, const emulator::MethodRecord* record,
                 const std::string& argument) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(emulator::CallMethodOnBytes(*record, argument, nullptr));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * argument.size()));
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
                benchmark::RegisterBenchmark(
                    name.c_str(), RunHostCall, record,
                    decode ? bench::DecodeArgument(kind, size) : bench::EncodeArgument(kind, size));
            }
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RegisterMethod("encode", false);
    RegisterMethod("decode", true);
    if (!RegisterWholeCalls()) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
