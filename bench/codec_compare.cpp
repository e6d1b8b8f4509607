// codec_compare: times the run steps of several builds of the codec in one process, each build
// loaded from its module (bench/codec_shim.cpp). Each case goes round after round, and in each
// round every build takes one turn right after another, so that the builds that a ratio compares
// meet the same machine state. Benchmark names read "encode/url/65536/NAME/ROUND", and --cases
// keeps the cases whose part "encode/url/65536" its regular expression finds.
// Usage: codec_compare --codec NAME=MODULE... [--rounds N] [--cases REGEX] [benchmark options]
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "bench_data.h"
#include "cycled_calls.h"

namespace {

constexpr size_t kArgumentSizes[] = {16, 256, 4096, 65536, 1048576};

typedef int32_t (*CompareCall)(const unsigned char* input, int32_t length);

struct Build {
    std::string name;
    CompareCall encode;
    CompareCall decode;
};

const char kUsage[] =
    "usage: codec_compare --codec NAME=MODULE... [--rounds N] [--cases REGEX] [benchmark "
    "options]\n";

// What the options chose.
struct Options {
    std::vector<Build> builds;
    int rounds = 5;
    std::regex cases{""};
};

// Loads the module of NAME=MODULE; false with a message when it cannot.
bool LoadBuild(const char* name_and_module, std::vector<Build>* builds) {
    const char* equals = std::strchr(name_and_module, '=');
    if (equals == nullptr || equals == name_and_module || equals[1] == '\0') {
        std::fprintf(stderr, "codec_compare: --codec takes NAME=MODULE, not '%s'\n%s",
                     name_and_module, kUsage);
        return false;
    }
    void* module = dlopen(equals + 1, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        std::fprintf(stderr, "codec_compare: cannot load %s: %s\n", equals + 1, dlerror());
        return false;
    }
    const auto encode = reinterpret_cast<CompareCall>(dlsym(module, "CompareEncode"));
    const auto decode = reinterpret_cast<CompareCall>(dlsym(module, "CompareDecode"));
    if (encode == nullptr || decode == nullptr) {
        std::fprintf(stderr, "codec_compare: %s lacks CompareEncode or CompareDecode\n",
                     equals + 1);
        return false;
    }
    builds->push_back({std::string(name_and_module, equals), encode, decode});
    return true;
}

// Takes --codec, --rounds and --cases out of the arguments, leaving the rest to the benchmark
// library; false with a message on a bad or missing one.
bool TakeOptions(int* argc, char** argv, Options* options) {
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        const std::string option = argv[i];
        if (option != "--codec" && option != "--rounds" && option != "--cases") {
            argv[kept++] = argv[i];
            continue;
        }
        if (i + 1 >= *argc) {
            std::fprintf(stderr, "codec_compare: %s needs a value\n%s", argv[i], kUsage);
            return false;
        }
        const char* value = argv[++i];
        if (option == "--codec") {
            if (!LoadBuild(value, &options->builds)) return false;
        } else if (option == "--cases") {
            try {
                options->cases = std::regex(value, std::regex::extended);
            } catch (const std::regex_error& error) {
                std::fprintf(stderr, "codec_compare: --cases '%s' is no regular expression: %s\n",
                             value, error.what());
                return false;
            }
        } else {
            char* end = nullptr;
            const long count = std::strtol(value, &end, 10);
            if (*end != '\0' || count < 1 || count > 1000) {
                std::fprintf(stderr, "codec_compare: --rounds takes 1 to 1000, not '%s'\n", value);
                return false;
            }
            options->rounds = static_cast<int>(count);
        }
    }
    *argc = kept;
    if (options->builds.empty()) {
        std::fprintf(stderr, "codec_compare: no --codec given\n%s", kUsage);
        return false;
    }
    return true;
}

// Calls call on each argument in turn, as often as the benchmark library asks.
void RunCalls(benchmark::State& state, CompareCall call,
              const std::vector<std::string>* arguments) {
    bench::TimeCycledCalls(state, *arguments, [call, arguments](size_t i) {
        const std::string& argument = (*arguments)[i];
        benchmark::DoNotOptimize(call(reinterpret_cast<const unsigned char*>(argument.data()),
                                      static_cast<int32_t>(argument.size())));
    });
}

// Registers each case that options.cases finds, round after round, each build once a round;
// returns the count of benchmarks registered.
int RegisterCases(const Options& options) {
    const std::vector<Build>& builds = options.builds;
    int registered = 0;
    for (const bool decode : {false, true}) {
        for (int kind = 0; kind < bench::kDataKindCount; ++kind) {
            if (!decode && kind == bench::kAllEscaped) continue;
            const auto data = static_cast<bench::DataKind>(kind);
            for (const size_t size : kArgumentSizes) {
                const std::string name = std::string(decode ? "decode/" : "encode/") +
                                         bench::kDataKindNames[kind] + "/" + std::to_string(size);
                if (!std::regex_search(name, options.cases)) continue;
                // The registered benchmarks share these arguments, which the process keeps.
                const auto* arguments =
                    new std::vector<std::string>(bench::CaseArguments(decode, data, size));
                for (int round = 1; round <= options.rounds; ++round) {
                    // Each round starts with the next build, so that none always runs first.
                    for (size_t i = 0; i < builds.size(); ++i) {
                        const Build& build =
                            builds[(i + static_cast<size_t>(round)) % builds.size()];
                        benchmark::RegisterBenchmark(
                            (name + "/" + build.name + "/" + std::to_string(round)).c_str(),
                            RunCalls, decode ? build.decode : build.encode, arguments);
                        ++registered;
                    }
                }
            }
        }
    }
    return registered;
}

// Takes the options, registers the cases and runs them; returns the exit status.
int Compare(int argc, char** argv) {
    Options options;
    if (!TakeOptions(&argc, argv, &options)) return 2;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    if (RegisterCases(options) == 0) {
        std::fprintf(stderr, "codec_compare: --cases matches no case\n");
        return 2;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace

// A pattern too complex for std::regex_search to match, or memory running out, ends the program
// with a message.
int main(int argc, char** argv) {
    try {
        return Compare(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "codec_compare: %s\n", error.what());
        return 2;
    }
}
