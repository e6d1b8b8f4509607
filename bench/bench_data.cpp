#include "bench_data.h"

#include <algorithm>
#include <cstdint>
#include <random>

#include "url_model.h"
#include "utf8_text.h"

namespace bench {

const char* const kDataKindNames[kDataKindCount] = {"plain",   "url",  "binary",
                                                    "escaped", "utf8", "cjk"};

namespace {

// Separators that the encoder escapes. One URL-like byte in ten is drawn from them.
const std::string kUrlSeparators = " /?=&:#%";

// The CJK unified ideographs, U+4E00 to U+9FFF: three bytes each in UTF-8, none of them ASCII.
constexpr uint32_t kFirstIdeograph = 0x4E00;
constexpr uint32_t kIdeographCount = 0x5200;

// size bytes of ideographs drawn from seed, the last one cut short where size ends inside it.
std::string Ideographs(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string text;
    while (text.size() < size) {
        sample::AppendUtf8(kFirstIdeograph + random() % kIdeographCount, &text);
    }
    text.resize(size);
    return text;
}

std::string RandomText(DataKind kind, size_t size) {
    const unsigned seed = static_cast<unsigned>(kind) * 7919u + 1u;
    if (kind == kUtf8Text) return sample::Utf8Sentences(size, seed);
    if (kind == kCjkText) return Ideographs(size, seed);
    std::mt19937 random(seed);
    std::string text(size, '\0');
    for (char& c : text) {
        const uint32_t draw = random();
        if (kind == kBinary || kind == kAllEscaped) {
            c = static_cast<char>(1 + draw % 255);
        } else if (kind == kUrlText && draw % 10 == 0) {
            c = kUrlSeparators[(draw / 10) % kUrlSeparators.size()];
        } else {
            c = model::kUnreserved[(draw / 10) % model::kUnreserved.size()];
        }
    }
    return text;
}

// The first size bytes of encoded, with an escape that the cut would split replaced by 'a's.
std::string CutAtEscape(std::string encoded, size_t size) {
    encoded.resize(size, 'a');
    const size_t last_percent = encoded.rfind('%');
    if (last_percent != std::string::npos && last_percent + 3 > size) {
        encoded.replace(last_percent, std::string::npos, size - last_percent, 'a');
    }
    return encoded;
}

}  // namespace

std::string EncodeArgument(DataKind kind, size_t size) {
    return kind == kAllEscaped ? std::string() : RandomText(kind, size);
}

// The encoded text of a kind, at least size bytes of it.
std::string EncodedText(DataKind kind, size_t size) {
    if (kind == kAllEscaped) {
        std::string escapes;
        for (char c : RandomText(kBinary, size / 3 + 1)) {
            escapes += model::Escape(static_cast<unsigned char>(c));
        }
        return escapes;
    }
    // Every input byte gives at least one encoded byte, so size input bytes are enough.
    return model::Encode(RandomText(kind, size));
}

std::string DecodeArgument(DataKind kind, size_t size) {
    return CutAtEscape(EncodedText(kind, size), size);
}

std::vector<std::string> EncodeArguments(DataKind kind, size_t size, size_t count) {
    const std::string text = EncodeArgument(kind, size * count);
    std::vector<std::string> arguments;
    for (size_t i = 0; i < count; ++i) arguments.push_back(text.substr(i * size, size));
    return arguments;
}

std::vector<std::string> DecodeArguments(DataKind kind, size_t size, size_t count) {
    const std::string text = EncodedText(kind, size * count);
    std::vector<std::string> arguments;
    for (size_t i = 0; i < count; ++i) {
        arguments.push_back(CutAtEscape(text.substr(i * size, size), size));
    }
    return arguments;
}

std::vector<std::string> CaseArguments(bool decode, DataKind kind, size_t size) {
    const size_t count = std::max<size_t>(1, kArgumentBytes / size);
    return decode ? DecodeArguments(kind, size, count) : EncodeArguments(kind, size, count);
}

}  // namespace bench
