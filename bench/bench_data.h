// The arguments the benchmarks run on: six kinds of data at any size, made from a fixed seed so
// that every run and every implementation sees the same bytes.
#pragma once

#include <string>
#include <vector>

namespace bench {

// Each kind's seed comes from its place here, so a new kind goes last.
enum DataKind { kPlainText, kUrlText, kBinary, kAllEscaped, kUtf8Text, kCjkText, kDataKindCount };

// Short names used in benchmark names: "plain", "url", "binary", "escaped", "utf8", "cjk".
extern const char* const kDataKindNames[kDataKindCount];

// The argument of URLCharEncode for a kind: text of the 73 bytes copied unchanged; text in which
// about one byte in ten needs escaping; random bytes from 1 to 255 (no zero byte, so that
// NUL-terminated peers can run on them); the UTF-8 of Russian, Greek and Japanese sentences with
// their spaces and punctuation; the UTF-8 of CJK ideographs alone, three bytes each and no ASCII
// byte, so that every byte is escaped, the last one cut short where the size ends inside it.
// kAllEscaped is for decoding only and gives "".
std::string EncodeArgument(DataKind kind, size_t size);

// The argument of URLCharDecode for a kind: the encoded form of the kind's text, cut to size at an
// escape's start and padded with plain bytes, so that it is valid for every peer; kAllEscaped is
// "%XX" for random bytes, nothing else.
std::string DecodeArgument(DataKind kind, size_t size);

// count arguments of size bytes for a kind, each a different stretch of the kind's text: of
// URLCharEncode, or, for decoding, of URLCharDecode, each cut to size as DecodeArgument cuts it.
std::vector<std::string> EncodeArguments(DataKind kind, size_t size, size_t count);
std::vector<std::string> DecodeArguments(DataKind kind, size_t size, size_t count);

}  // namespace bench
