// Fuzzes URLCharDecode: compares the output with the model and checks its length.
#include "fuzz_checks.h"
#include "url_model.h"

namespace {

// The number of escapes: a '%' with at least two bytes after it, taken with those two bytes.
// A cut-short '%' at the end is not one.
size_t CountEscapes(const std::string& in) {
    size_t escapes = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '%' && i + 2 < in.size()) {
            ++escapes;
            i += 2;
        }
    }
    return escapes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = AsText(data, size);
    const std::string decoded = FuzzDecode(data, size);
    Require(decoded == model::Decode(input), "decoded bytes equal the model's", data, size);
    Require(decoded.size() == size - 2 * CountEscapes(input), "decoded length is L - 2 x escapes",
            data, size);
    return 0;
}
