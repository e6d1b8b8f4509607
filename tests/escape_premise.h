// The check that a case's data still holds the escaped bytes that the case was chosen for. A
// change of the unreserved set changes the codec and the model alike, so such data would lose its
// point without a failure; this check then fails and names the case.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>

#include "quoted_bytes.h"
#include "url_model.h"

// How many bytes of text encoding escapes, by the model.
inline size_t EscapedByteCount(const std::string& text) {
    size_t escaped = 0;
    for (const char c : text) escaped += model::IsUnreserved(static_cast<unsigned char>(c)) ? 0 : 1;
    return escaped;
}

// The bytes of a case that its message shows.
constexpr size_t kShownCaseBytes = 24;

// Fails the running test unless bytes, the part of the named case that part names ("its
// middle"), holds exactly escaped bytes that encoding escapes: 0 where the case calls them
// plain, bytes.size() where it calls every one escaped. A case that claims nothing passes none.
inline void ExpectEscapedBytes(const std::string& case_name, const std::string& part,
                               const std::string& bytes, std::optional<size_t> escaped) {
    if (!escaped) return;
    const size_t held = EscapedByteCount(bytes);
    if (held == *escaped) return;
    ADD_FAILURE() << "case \"" << case_name << "\": " << part << " "
                  << QuotedBytes(bytes, kShownCaseBytes) << " (" << bytes.size()
                  << " bytes) is chosen to hold " << *escaped
                  << " bytes that encoding escapes, but holds " << held
                  << " by the model, so the case no longer tests what it says";
}
