// url_trace: runs one method call with the codec's trace points on and prints which function took
// each part of the argument, so that a maintainer can follow a call without a debugger. It is
// built for the tests alone, from a second build of the codec's sources with URL_CODEC_TRACE.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "../../codec/codec_trace.h"
#include "../../codec/url_codec.h"
#include "../support/frame_harness.h"
#include "../support/quoted_bytes.h"

namespace {

constexpr int kBadArguments = 2;
constexpr int kBrokenTrace = 1;
constexpr char kUsage[] = "usage: url_trace URLCharEncode|URLCharDecode TEXT|-";

// The longest part whose bytes a line shows in full; a longer one shows its first bytes.
constexpr size_t kShownPartBytes = 32;

// A part of the argument as the trace points report it. The driver names its byte step "byte
// step"; byte steps in a row make one part, and steps counts them (0 for any other part).
struct Part {
    std::string who;
    int64_t start;
    int32_t consumed;
    int32_t appended;
    int steps;
};

// The trace of the call in progress. The trace points carry no context, so it lives here.
const unsigned char* argument_start = nullptr;
std::vector<Part> parts;

struct Method {
    const char* name;
    MethodStep run_step;
    const char* byte_step;  // the name of the byte step that the driver runs
};

const Method kMethods[] = {
    {"URLCharEncode", EncodeRunStep, "EncodeOneStep"},
    {"URLCharDecode", DecodeRunStep, "DecodeOneStep"},
};

int Fail(int status, const std::string& message) {
    std::cerr << "url_trace: " << message << "\n";
    return status;
}

// The fault in the parts' cover of an argument of length bytes that gave result: a gap, an
// overlap or a count that does not add up. Empty when they cover it once and add up.
std::string CoverFault(const std::vector<Part>& cover, int64_t length, const std::string& result) {
    int64_t next = 0;
    int64_t appended = 0;
    for (const Part& part : cover) {
        if (part.start != next) {
            return "the part of " + part.who + " starts at byte " + std::to_string(part.start) +
                   ", where byte " + std::to_string(next) + " comes next";
        }
        next += part.consumed;
        appended += part.appended;
    }
    if (next != length) {
        return "the parts end at byte " + std::to_string(next) + " of " + std::to_string(length);
    }
    if (appended != static_cast<int64_t>(result.size())) {
        return "the parts append " + std::to_string(appended) + " bytes to a result of " +
               std::to_string(result.size());
    }
    return "";
}

// One line for each part, in columns: the input bytes, who took them, the output appended.
void PrintParts(const std::vector<Part>& cover, const std::string& argument) {
    struct Line {
        std::string range, bytes, who, appended;
    };
    std::vector<Line> lines;
    size_t widths[3] = {};
    for (const Part& part : cover) {
        const auto start = static_cast<size_t>(part.start);
        const auto count = static_cast<size_t>(part.consumed);
        const size_t last = start + count - 1;
        Line line;
        line.range = "bytes " + std::to_string(start);
        if (last != start) line.range += "-" + std::to_string(last);
        line.bytes = QuotedBytes(argument.substr(start, std::min(count, kShownPartBytes)));
        if (count > kShownPartBytes) line.bytes += "...";
        line.who = part.who + (part.steps > 1 ? " x" + std::to_string(part.steps) : "");
        line.appended = "appended " + std::to_string(part.appended);
        widths[0] = std::max(widths[0], line.range.size());
        widths[1] = std::max(widths[1], line.bytes.size());
        widths[2] = std::max(widths[2], line.who.size());
        lines.push_back(line);
    }
    for (const Line& line : lines) {
        std::cout << line.range << std::string(widths[0] - line.range.size() + 2, ' ') << line.bytes
                  << std::string(widths[1] - line.bytes.size() + 2, ' ') << line.who
                  << std::string(widths[2] - line.who.size() + 2, ' ') << line.appended << "\n";
    }
}

// Reads all of standard input as raw bytes; false with errno set when it cannot.
bool ReadStandardInput(std::string* bytes) {
    char chunk[65536];
    for (;;) {
        const size_t got = std::fread(chunk, 1, sizeof chunk, stdin);
        bytes->append(chunk, got);
        if (got < sizeof chunk) return std::ferror(stdin) == 0;
    }
}

}  // namespace

void codec::TracePart(const char* who, const unsigned char* input, int32_t consumed,
                      int32_t appended) {
    if (consumed == 0 && appended == 0) return;
    const int64_t start = input - argument_start;
    const bool byte_step = std::strcmp(who, "byte step") == 0;
    // The driver's byte steps in a row make one part.
    if (byte_step && !parts.empty() && parts.back().steps > 0 &&
        parts.back().start + parts.back().consumed == start) {
        parts.back().consumed += consumed;
        parts.back().appended += appended;
        parts.back().steps += 1;
        return;
    }
    parts.push_back({who, start, consumed, appended, byte_step ? 1 : 0});
}

int main(int argc, char** argv) {
    if (argc < 3) return Fail(kBadArguments, std::string("need METHOD and TEXT; ") + kUsage);
    if (argc > 3) {
        return Fail(kBadArguments, std::string("unexpected argument '") + argv[3] + "'; " + kUsage);
    }
    const Method* method = nullptr;
    for (const Method& m : kMethods) {
        if (std::strcmp(argv[1], m.name) == 0) method = &m;
    }
    if (method == nullptr) {
        return Fail(kBadArguments, std::string("no method '") + argv[1] +
                                       "'; the methods are URLCharEncode and URLCharDecode");
    }
    std::string argument = argv[2];
    if (argument == "-") {
        argument.clear();
        if (!ReadStandardInput(&argument)) {
            return Fail(kBadArguments,
                        std::string("cannot read standard input: ") + std::strerror(errno));
        }
    }
    if (argument.size() > static_cast<size_t>(INT32_MAX)) {
        return Fail(kBadArguments, "the argument is longer than 2147483647 bytes");
    }

    const auto* bytes = reinterpret_cast<const unsigned char*>(argument.data());
    argument_start = bytes;
    BuiltResult built;
    RunMethodFrame(bytes, static_cast<int32_t>(argument.size()), method->run_step, CaptureResult,
                   &built);
    const std::string& result = built.bytes;
    for (Part& part : parts) {
        if (part.steps > 0) part.who = method->byte_step;
    }
    const std::string fault = CoverFault(parts, static_cast<int64_t>(argument.size()), result);
    if (!fault.empty()) return Fail(kBrokenTrace, "the trace does not cover the call: " + fault);
    PrintParts(parts, argument);
    std::cout << "result: " << QuotedBytes(result) << " (" << result.size() << " bytes)\n";
    return 0;
}
