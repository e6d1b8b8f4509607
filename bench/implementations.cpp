#include "implementations.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <boost/url/encode.hpp>
#include <boost/url/grammar/lut_chars.hpp>
#include <boost/url/pct_string_view.hpp>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "../codec/byte_rules.h"
#include "method_steps.h"

#if defined(HAVE_URIPARSER)
#include <uriparser/Uri.h>
#endif

namespace bench {
namespace {

const unsigned char* Bytes(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

// Keeps the output length in the size_t that context points to. The bytes stay unread, like a
// peer's output that is released at once.
void* KeepLength(void* context, const unsigned char* bytes, int32_t count) {
    benchmark::DoNotOptimize(bytes);
    *static_cast<size_t*>(context) = static_cast<size_t>(count);
    return context;
}

size_t RunSteps(MethodStep step, const std::string& argument) {
    size_t length = 0;
    RunMethodFrame(Bytes(argument), static_cast<int32_t>(argument.size()), step, KeepLength,
                   &length);
    return length;
}

size_t CodecEncode(const std::string& a, size_t /*output_length*/) {
    return RunSteps(kEncodeSteps.run_step, a);
}
size_t CodecDecode(const std::string& a, size_t /*output_length*/) {
    return RunSteps(kDecodeSteps.run_step, a);
}
size_t ReferenceEncode(const std::string& a, size_t /*output_length*/) {
    return RunSteps(kEncodeSteps.byte_step, a);
}
size_t ReferenceDecode(const std::string& a, size_t /*output_length*/) {
    return RunSteps(kDecodeSteps.byte_step, a);
}

CURL* CurlHandle() {
    static CURL* const handle = curl_easy_init();
    return handle;
}

size_t CurlEncode(const std::string& a, size_t /*output_length*/) {
    char* out = curl_easy_escape(CurlHandle(), a.data(), static_cast<int>(a.size()));
    const size_t length = std::strlen(out);
    curl_free(out);
    return length;
}

size_t CurlDecode(const std::string& a, size_t /*output_length*/) {
    int length = 0;
    char* out = curl_easy_unescape(CurlHandle(), a.data(), static_cast<int>(a.size()), &length);
    curl_free(out);
    return static_cast<size_t>(length);
}

// The 73 bytes that URLCharEncode copies unchanged, taken from the codec's own rule so that the
// peer encodes the same set whenever the rule changes.
constexpr boost::urls::grammar::lut_chars kBoostUnreserved([](unsigned char c) {
    return codec::IsUnreservedByte(c);
});

size_t BoostEncode(const std::string& a, size_t /*output_length*/) {
    return boost::urls::encode(a, kBoostUnreserved).size();
}

size_t BoostDecode(const std::string& a, size_t /*output_length*/) {
    return boost::urls::make_pct_string_view(a)->decode().size();
}

#if defined(HAVE_URIPARSER)
size_t UriparserEncode(const std::string& a, size_t /*output_length*/) {
    char* out = static_cast<char*>(std::malloc(3 * a.size() + 1));
    const char* end = uriEscapeExA(a.data(), a.data() + a.size(), out, URI_FALSE, URI_FALSE);
    const auto length = static_cast<size_t>(end - out);
    std::free(out);
    return length;
}

// Unescapes in place, so each call works on its own NUL-terminated copy.
size_t UriparserDecode(const std::string& a, size_t /*output_length*/) {
    char* text = static_cast<char*>(std::malloc(a.size() + 1));
    std::memcpy(text, a.c_str(), a.size() + 1);
    const char* end = uriUnescapeInPlaceA(text);
    const auto length = static_cast<size_t>(end - text);
    std::free(text);
    return length;
}
#endif

// Copies the argument into a buffer made beforehand: the least any method can cost.
size_t CopyBytes(const std::string& a, size_t /*output_length*/) {
    static thread_local std::string buffer;
    if (buffer.size() < a.size()) buffer.resize(a.size());
    std::memcpy(buffer.data(), a.data(), a.size());
    benchmark::ClobberMemory();
    return a.size();
}

// Reads in_count bytes at in and writes out_count bytes at out, each byte once: copies as many
// as both have, pads a longer output with '%' and folds the rest of a longer input into a value
// that the compiler must keep.
void CopyPiece(unsigned char* out, size_t out_count, const unsigned char* in, size_t in_count) {
    const size_t copied = std::min(out_count, in_count);
    std::memcpy(out, in, copied);
    std::memset(out + copied, '%', out_count - copied);
    uint64_t folded = 0;
    size_t at = copied;
    for (; at + sizeof folded <= in_count; at += sizeof folded) {
        uint64_t word = 0;
        std::memcpy(&word, in + at, sizeof word);
        folded |= word;
    }
    for (; at < in_count; ++at) folded |= in[at];
    benchmark::DoNotOptimize(folded);
}

// The least that a call of either method can cost for its output length. It makes the frame's heap
// calls: the first allocation, a growth at each output length where the frame grows, the trim and
// the release. It reads the argument and writes the output in one pass, piece by piece between
// the growths, as the frame writes it.
size_t Floor(const std::string& a, size_t output_length) {
    const auto length = static_cast<int32_t>(output_length);
    const auto input_length = static_cast<int64_t>(a.size());
    auto* buffer = static_cast<unsigned char*>(std::malloc(kWorkBufferInitialCapacity));
    int32_t capacity = kWorkBufferInitialCapacity;
    int32_t written = 0;
    int64_t read = 0;
    for (;;) {
        const int32_t end = std::min(length, capacity - kWorkBufferHeadroom);
        const int64_t read_end = end == length ? input_length : end * input_length / length;
        CopyPiece(buffer + written, static_cast<size_t>(end - written), Bytes(a) + read,
                  static_cast<size_t>(read_end - read));
        written = end;
        read = read_end;
        if (written + kWorkBufferHeadroom >= capacity) {
            capacity += kWorkBufferGrowth;
            buffer =
                static_cast<unsigned char*>(std::realloc(buffer, static_cast<size_t>(capacity)));
        }
        if (written == length) break;
    }
    if (length > 0) buffer = static_cast<unsigned char*>(std::realloc(buffer, output_length));
    benchmark::DoNotOptimize(buffer);
    std::free(buffer);
    return output_length;
}

}  // namespace

// In the order in which each case's benchmarks run: the codec first, then the reference and the
// floor, which its targets compare it with, so that those three follow each other closely.
const Implementation kImplementations[] = {
    {"codec", CodecEncode, CodecDecode},
    {"reference", ReferenceEncode, ReferenceDecode},
    {"floor", Floor, Floor},
    {"curl", CurlEncode, CurlDecode},
    {"boost", BoostEncode, BoostDecode},
#if defined(HAVE_URIPARSER)
    {"uriparser", UriparserEncode, UriparserDecode},
#endif
    {"memcpy", CopyBytes, CopyBytes},
};
const int kImplementationCount = sizeof kImplementations / sizeof kImplementations[0];

}  // namespace bench
