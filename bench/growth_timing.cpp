// url_growth: times whole calls of both methods through the host emulator on large arguments,
// where the work buffer's linear growth (one resize per 1024 output bytes) sets the cost. It
// builds in every preset, so that the same calls can be timed natively and under Wine.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../codec/url_codec.h"
#include "bench_data.h"
#include "built_plugin.h"
#include "host_emulator.h"

namespace {

constexpr int kTimedCalls = 3;
constexpr long kMegabyte = 1024L * 1024L;

const char kUsage[] = "usage: url_growth [MEGABYTES...]   (default: 1 16)\n";

struct Case {
    const char* method;
    bool decode;
    bench::DataKind kind;
};

// The cheapest and the dearest output per argument byte of each method.
constexpr Case kCases[] = {
    {"URLCharEncode", false, bench::kPlainText},
    {"URLCharEncode", false, bench::kBinary},
    {"URLCharDecode", true, bench::kPlainText},
    {"URLCharDecode", true, bench::kAllEscaped},
};

// The fastest of a few calls, in seconds; *output_length is the result's length.
double FastestCall(const emulator::MethodRecord& record, const std::string& argument,
                   size_t* output_length) {
    double fastest = 0;
    for (int i = 0; i < kTimedCalls; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const std::string result = emulator::CallMethodOnBytes(record, argument, nullptr);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (i == 0 || took.count() < fastest) fastest = took.count();
        *output_length = result.size();
    }
    return fastest;
}

// Prints one line per case for an argument of megabytes MB.
void TimeSize(long megabytes) {
    for (const Case& c : kCases) {
        const emulator::MethodRecord* record = emulator::FindMethod(c.method);
        const auto size = static_cast<size_t>(megabytes * kMegabyte);
        const std::string argument =
            c.decode ? bench::DecodeArgument(c.kind, size) : bench::EncodeArgument(c.kind, size);
        size_t output = 0;
        const double seconds = FastestCall(*record, argument, &output);
        // The frame's rule: one growth each time length + headroom reaches the capacity.
        const size_t reach = output + kWorkBufferHeadroom;
        const size_t growths = reach < kWorkBufferInitialCapacity
                                   ? 0
                                   : (reach - kWorkBufferInitialCapacity) / kWorkBufferGrowth + 1;
        std::printf("%-13s %-7s %5ld MB  %10.2f ms  %9.1f MB/s  %10zu output bytes  %7zu resizes\n",
                    c.method, bench::kDataKindNames[c.kind], megabytes, seconds * 1e3,
                    static_cast<double>(size) / kMegabyte / seconds, output, growths + 1);
    }
}

bool ParseSizes(int argc, char** argv, std::vector<long>* sizes) {
    for (int i = 1; i < argc; ++i) {
        char* end = nullptr;
        const long megabytes = std::strtol(argv[i], &end, 10);
        if (end == argv[i] || *end != '\0' || megabytes < 1 || megabytes > 512) {
            std::fprintf(stderr, "url_growth: '%s' is not a size from 1 to 512 MB\n%s", argv[i],
                         kUsage);
            return false;
        }
        sizes->push_back(megabytes);
    }
    if (sizes->empty()) *sizes = {1, 16};
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<long> sizes;
    if (!ParseSizes(argc, argv, &sizes)) return 2;
    if (!bench::StartBuiltPlugin("url_growth")) return 1;
    std::printf("fastest of %d calls through the host emulator, the strings' copies included\n",
                kTimedCalls);
    for (const long megabytes : sizes) TimeSize(megabytes);
    return 0;
}
