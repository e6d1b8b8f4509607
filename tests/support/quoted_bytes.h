// Bytes shown in double quotes for a message: printable ASCII as it is, the quote and the
// backslash escaped, and every other byte as \xHH, so that a shown byte is never ambiguous.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// The first shown bytes of bytes in quotes, then "..." where bytes holds more.
inline std::string QuotedBytes(const std::string& bytes, size_t shown = std::string::npos) {
    std::string quoted = "\"";
    for (size_t i = 0; i < bytes.size() && i < shown; ++i) {
        const char c = bytes[i];
        const auto b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (b >= 0x20 && b < 0x7F) {
            quoted += c;
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", b);
            quoted += escape;
        }
    }
    return quoted + (bytes.size() > shown ? "\"..." : "\"");
}
