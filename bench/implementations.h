// The implementations that the benchmarks compare, each as a call that takes a string and makes
// the method's output: this codec, the reference, the peers, memcpy, and the floor that the
// codec's ratios are taken to.
#pragma once

#include <cstddef>
#include <string>

namespace bench {

// Makes the method's output from argument and releases it; returns the output length.
// output_length is the method's output length for argument, which only the floor reads.
typedef size_t (*MethodCall)(const std::string& argument, size_t output_length);

struct Implementation {
    const char* name;
    MethodCall encode;
    MethodCall decode;
};

// This codec first and the reference second; the ratio script reads them by name.
extern const Implementation kImplementations[];
extern const int kImplementationCount;

}  // namespace bench
