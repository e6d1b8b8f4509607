// The implementations the benchmarks compare, each run as a string-in, string-out call: this
// codec, its plain reference, the peers and memcpy, the limit.
#pragma once

#include <cstddef>
#include <string>

namespace bench {

// Makes the method's output from argument and releases it; returns the output length.
typedef size_t (*MethodCall)(const std::string& argument);

struct Implementation {
    const char* name;
    MethodCall encode;
    MethodCall decode;
};

// This codec first and the reference second; the ratio script reads them by name.
extern const Implementation kImplementations[];
extern const int kImplementationCount;

}  // namespace bench
