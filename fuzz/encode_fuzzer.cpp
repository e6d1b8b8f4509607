// Fuzzes URLCharEncode: checks the output's length and alphabet, and compares it with the model.
#include "fuzz_checks.h"
#include "url_model.h"

namespace {

// The only digits an escape may hold.
bool IsUpperHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// True when out holds only unreserved bytes, and escapes of a '%' and two upper-case hex digits.
bool HoldsOnlyEncodedBytes(const std::string& out) {
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] != '%') {
            if (!model::IsUnreserved(static_cast<unsigned char>(out[i]))) return false;
            continue;
        }
        if (i + 2 >= out.size() || !IsUpperHexDigit(out[i + 1]) || !IsUpperHexDigit(out[i + 2])) {
            return false;
        }
        i += 2;
    }
    return true;
}

size_t CountUnreserved(const std::string& in) {
    size_t copied = 0;
    for (char c : in) copied += model::IsUnreserved(static_cast<unsigned char>(c)) ? 1 : 0;
    return copied;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = AsText(data, size);
    const std::string encoded = FuzzEncode(data, size);
    const size_t copied = CountUnreserved(input);
    Require(encoded.size() == copied + 3 * (size - copied),
            "encoded length is copied + 3 x escaped bytes", data, size);
    Require(HoldsOnlyEncodedBytes(encoded),
            "encoded output holds only unreserved bytes and '%' with two upper-case hex digits",
            data, size);
    Require(encoded == model::Encode(input), "encoded bytes equal the model's", data, size);
    return 0;
}
