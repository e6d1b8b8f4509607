// The benchmarks' arguments: six kinds of data at any size. A fixed seed makes them, so that every
// benchmark program and every implementation sees the same bytes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace bench {

// Each kind's seed comes from its place here, so a new kind goes last.
enum DataKind { kPlainText, kUrlText, kBinary, kAllEscaped, kUtf8Text, kCjkText, kDataKindCount };

// Short names used in benchmark names: "plain", "url", "binary", "escaped", "utf8", "cjk".
extern const char* const kDataKindNames[kDataKindCount];

// The argument of URLCharEncode for a kind, size bytes of it:
// - kPlainText: plain text, of the 73 bytes that the encoder copies;
// - kUrlText: text in which about one byte in ten is escaped;
// - kBinary: random bytes from 1 to 255, with no zero byte, so that NUL-terminated peers take them;
// - kUtf8Text: the UTF-8 of Russian, Greek and Japanese sentences with their spaces and
//   punctuation;
// - kCjkText: the UTF-8 of CJK ideographs alone, three bytes each, so that every byte is escaped.
//   Where the size ends inside the last ideograph, its bytes are cut short.
// kAllEscaped is for decoding only, and gives "".
std::string EncodeArgument(DataKind kind, size_t size);

// The argument of URLCharDecode for a kind: the encoded form of the kind's text, cut to size. An
// escape that the cut would split becomes plain bytes, so that every peer takes the argument.
// kAllEscaped gives escapes of random bytes and nothing else.
std::string DecodeArgument(DataKind kind, size_t size);

// count arguments of size bytes for a kind, each from a different part of the kind's text. They
// are arguments of URLCharEncode, or of URLCharDecode, each cut to size as DecodeArgument cuts it.
std::vector<std::string> EncodeArguments(DataKind kind, size_t size, size_t count);
std::vector<std::string> DecodeArguments(DataKind kind, size_t size, size_t count);

// Each benchmark of a case cycles through different arguments of its kind and size, 1 MB of them
// in all. The branch predictor learns a repeated argument of up to 64 KB by heart, so a repeated
// argument rewards a kernel choice that guesses well on it alone and badly on text that changes.
// docs/performance.md gives an example.
constexpr size_t kArgumentBytes = 1 << 20;

// The arguments of a case: kArgumentBytes of arguments of size bytes for a kind, or one argument
// where size is larger, of URLCharDecode when decode is true, else of URLCharEncode.
std::vector<std::string> CaseArguments(bool decode, DataKind kind, size_t size);

}  // namespace bench
