#include "implementations.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <boost/url/encode.hpp>
#include <boost/url/grammar/lut_chars.hpp>
#include <boost/url/pct_string_view.hpp>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "method_steps.h"

#if defined(HAVE_URIPARSER)
#include <uriparser/Uri.h>
#endif

namespace bench {
namespace {

const unsigned char* Bytes(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

// The frame's result: the output length, carried in the pointer; the bytes stay unread, as a
// peer's output that is released at once.
void* KeepLength(const unsigned char* bytes, int32_t count) {
    benchmark::DoNotOptimize(bytes);
    return reinterpret_cast<void*>(static_cast<uintptr_t>(count));
}

size_t RunSteps(ByteStep step, const std::string& argument) {
    return reinterpret_cast<uintptr_t>(
        RunMethodFrame(Bytes(argument), static_cast<int32_t>(argument.size()), step, KeepLength));
}

size_t CodecEncode(const std::string& a) { return RunSteps(kEncodeSteps.run_step, a); }
size_t CodecDecode(const std::string& a) { return RunSteps(kDecodeSteps.run_step, a); }
size_t ReferenceEncode(const std::string& a) { return RunSteps(kEncodeSteps.byte_step, a); }
size_t ReferenceDecode(const std::string& a) { return RunSteps(kDecodeSteps.byte_step, a); }

CURL* CurlHandle() {
    static CURL* const handle = curl_easy_init();
    return handle;
}

size_t CurlEncode(const std::string& a) {
    char* out = curl_easy_escape(CurlHandle(), a.data(), static_cast<int>(a.size()));
    const size_t length = std::strlen(out);
    curl_free(out);
    return length;
}

size_t CurlDecode(const std::string& a) {
    int length = 0;
    char* out = curl_easy_unescape(CurlHandle(), a.data(), static_cast<int>(a.size()), &length);
    curl_free(out);
    return static_cast<size_t>(length);
}

// The same 73 bytes that URLCharEncode copies unchanged.
constexpr boost::urls::grammar::lut_chars kBoostUnreserved(
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!$'()*+,-._");

size_t BoostEncode(const std::string& a) { return boost::urls::encode(a, kBoostUnreserved).size(); }

size_t BoostDecode(const std::string& a) {
    return boost::urls::make_pct_string_view(a)->decode().size();
}

#if defined(HAVE_URIPARSER)
size_t UriparserEncode(const std::string& a) {
    char* out = static_cast<char*>(std::malloc(3 * a.size() + 1));
    const char* end = uriEscapeExA(a.data(), a.data() + a.size(), out, URI_FALSE, URI_FALSE);
    const auto length = static_cast<size_t>(end - out);
    std::free(out);
    return length;
}

// Unescapes in place, so each call works on its own NUL-terminated copy.
size_t UriparserDecode(const std::string& a) {
    char* text = static_cast<char*>(std::malloc(a.size() + 1));
    std::memcpy(text, a.c_str(), a.size() + 1);
    const char* end = uriUnescapeInPlaceA(text);
    const auto length = static_cast<size_t>(end - text);
    std::free(text);
    return length;
}
#endif

// Copies the argument into a buffer made beforehand: the least any method can cost.
size_t CopyBytes(const std::string& a) {
    static thread_local std::string buffer;
    if (buffer.size() < a.size()) buffer.resize(a.size());
    std::memcpy(buffer.data(), a.data(), a.size());
    benchmark::ClobberMemory();
    return a.size();
}

}  // namespace

const Implementation kImplementations[] = {
    {"codec", CodecEncode, CodecDecode},
    {"reference", ReferenceEncode, ReferenceDecode},
    {"curl", CurlEncode, CurlDecode},
    {"boost", BoostEncode, BoostDecode},
#if defined(HAVE_URIPARSER)
    {"uriparser", UriparserEncode, UriparserDecode},
#endif
    {"memcpy", CopyBytes, CopyBytes},
};
const int kImplementationCount = sizeof kImplementations / sizeof kImplementations[0];

}  // namespace bench
