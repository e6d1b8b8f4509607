// Fuzzes the round trip: URLCharDecode gives back every argument of URLCharEncode.
#include <vector>

#include "fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string encoded = FuzzEncode(data, size);
    // An allocation of exactly the encoded length, so that the decoder's reads are checked too.
    const std::vector<uint8_t> exact(encoded.begin(), encoded.end());
    Require(FuzzDecode(exact.data(), exact.size()) == AsText(data, size), "decode(encode(x)) == x",
            data, size);
    return 0;
}
