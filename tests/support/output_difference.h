// The report of where a run step's output first differs from its byte steps' output: the output
// byte, the argument bytes that the model writes it from, and the bytes around both. The
// comparisons of a run step with its byte steps print this report, so a wrong position misleads.
#pragma once

#include <algorithm>
#include <string>

#include "url_model.h"

// How many bytes a report shows on each side of the bytes it points at.
constexpr size_t kReportReach = 8;

// One byte as a report shows it. A printable ASCII byte stands for itself. Every other byte, the
// space and the characters that the report uses as marks become "<XX>" in hex, so that each
// shown byte is readable and unambiguous.
inline std::string ReportByte(unsigned char b) {
    static const std::string kMarks = " `[]<>\"\\";
    if (b > 0x20 && b < 0x7F && kMarks.find(static_cast<char>(b)) == std::string::npos) {
        return {static_cast<char>(b)};
    }
    static const char kDigits[] = "0123456789ABCDEF";
    return {'<', kDigits[b >> 4], kDigits[b & 0x0F], '>'};
}

// Shows the count bytes from mark on, and the bytes around them, as "from byte N: `ab[c]d`".
// Brackets enclose the marked bytes, and an empty mark shows as "[]" where it sits.
inline std::string ReportAround(const std::string& bytes, size_t mark, size_t count) {
    const size_t from = mark > kReportReach ? mark - kReportReach : 0;
    const size_t to = std::min(bytes.size(), mark + count + kReportReach);
    std::string text = "from byte " + std::to_string(from) + ": `";
    for (size_t i = from; i < to; ++i) {
        if (i == mark) text += count > 0 ? "[" : "[]";
        text += ReportByte(static_cast<unsigned char>(bytes[i]));
        if (count > 0 && i + 1 == mark + count) text += ']';
    }
    if (mark >= to) text += "[]";
    return text + "`";
}

// "byte 4" or "bytes 4-6".
inline std::string ReportSpan(size_t at, size_t count) {
    if (count <= 1) return "byte " + std::to_string(at);
    return "bytes " + std::to_string(at) + "-" + std::to_string(at + count - 1);
}

// The byte at position at of output, or -1 past its end.
inline int OutputByte(const std::string& output, size_t at) {
    return at < output.size() ? static_cast<unsigned char>(output[at]) : -1;
}

// Describes where run first differs from reference, the byte steps' output; empty when they are
// equal. By the model's token rule, argument's tokens from position on give the output from
// output_at on. The bytes before output_at were there before the call. reference_name names the
// reference as a possessive, e.g. "the byte step's".
inline std::string DescribeOutputDifference(model::TokenRule token, const std::string& argument,
                                            size_t position, size_t output_at,
                                            const std::string& reference, const std::string& run,
                                            const std::string& reference_name) {
    size_t first = 0;
    while (first < reference.size() && first < run.size() && reference[first] == run[first]) {
        ++first;
    }
    if (first == reference.size() && first == run.size()) return "";
    std::string report = "the outputs first differ at output byte " + std::to_string(first) +
                         ", where the run step's output has " + std::to_string(run.size()) +
                         " bytes and " + reference_name + " " + std::to_string(reference.size());
    const std::string both = "; the run step's output " + ReportAround(run, first, 1) + "; " +
                             reference_name + " " + ReportAround(reference, first, 1);
    if (first < output_at) {
        return report + "; the call's output starts at byte " + std::to_string(output_at) +
               ", so the run step changed a byte written before it" + both;
    }

    // The model's output from output_at on, and the token that writes the byte at first.
    std::string expected;
    model::Token source = {argument.size(), 0, ""};
    size_t source_output = 0;
    for (size_t at = position; at < argument.size();) {
        const model::Token next = token(argument, at);
        if (source.length == 0 && first < output_at + expected.size() + next.output.size()) {
            source = next;
            source_output = output_at + expected.size();
        }
        expected += next.output;
        at += next.length;
    }
    if (source.length > 0) {
        report += "; argument " + ReportSpan(source.at, source.length) + " give" +
                  (source.length == 1 ? "s" : "") + " output " +
                  ReportSpan(source_output, source.output.size());
    } else {
        report += "; the model writes no byte there, since its output ends at byte " +
                  std::to_string(output_at + expected.size()) + " with the argument";
    }
    report += both + "; the argument " + ReportAround(argument, source.at, source.length);

    // Names the model's byte there, unless the reference leaves the model before it. In that case
    // the argument bytes named above follow the model, not the reference.
    size_t same = output_at;
    while (same < first && OutputByte(expected, same - output_at) == OutputByte(reference, same)) {
        ++same;
    }
    if (same < first) {
        return report + "; " + reference_name + " output already leaves the model's at byte " +
               std::to_string(same);
    }
    const int model_byte = OutputByte(expected, first - output_at);
    report += model_byte < 0 ? "; the model's output ends there"
                             : "; the model's output has `" +
                                   ReportByte(static_cast<unsigned char>(model_byte)) + "` there";
    std::string as = "neither output";
    if (model_byte == OutputByte(reference, first)) as = reference_name;
    if (model_byte == OutputByte(run, first)) as = "the run step's";
    return report + ", as " + as + " does";
}
