// Sample text in non-Latin scripts, as UTF-8, for the tests and the benchmarks: sentences of
// Russian, Greek and Japanese letters with the spaces and punctuation that such text has.
#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace sample {

inline void AppendUtf8(uint32_t code_point, std::string* text) {
    if (code_point < 0x80) {
        *text += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        *text += static_cast<char>(0xC0 | (code_point >> 6));
        *text += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        *text += static_cast<char>(0xE0 | (code_point >> 12));
        *text += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        *text += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

// One sentence: Russian or Greek words between spaces, with commas and a closing mark, or
// Japanese clauses of kana and kanji between ideographic commas, closed by an ideographic full
// stop.
inline void AppendSentence(std::mt19937* random, std::string* text) {
    const auto draw = [random](uint32_t count) { return (*random)() % count; };
    const uint32_t script = draw(3);
    if (script == 2) {
        const uint32_t clauses = 1 + draw(4);
        for (uint32_t clause = 0; clause < clauses; ++clause) {
            if (clause > 0) AppendUtf8(0x3001, text);
            for (uint32_t n = 4 + draw(12); n > 0; --n) {
                AppendUtf8(draw(3) == 0 ? 0x4E00 + draw(0x1000) : 0x3042 + draw(0x52), text);
            }
        }
        AppendUtf8(0x3002, text);
        return;
    }
    const uint32_t first_letter = script == 0 ? 0x0430 : 0x03B1;
    const uint32_t letters = script == 0 ? 32 : 25;
    const uint32_t words = 3 + draw(10);
    for (uint32_t word = 0; word < words; ++word) {
        for (uint32_t n = 2 + draw(8); n > 0; --n) AppendUtf8(first_letter + draw(letters), text);
        if (word + 1 < words && draw(6) == 0) *text += ',';
        *text += ' ';
    }
    text->back() = "..?!"[draw(4)];
    *text += ' ';
}

// size bytes of sentences drawn from seed, cut at a character's start and padded with spaces.
inline std::string Utf8Sentences(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    std::string text;
    while (text.size() < size) AppendSentence(&random, &text);
    size_t cut = size;
    while (cut > 0 && cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    text.resize(cut);
    text.resize(size, ' ');
    return text;
}

}  // namespace sample
