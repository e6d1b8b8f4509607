# The Debian packages each job needs; sourced by the job scripts.
# shellcheck shell=bash
# shellcheck disable=SC2034  # the arrays are read by the scripts that source this file
BUILD_PACKAGES=(cmake ninja-build g++ binutils googletest)
# The sanitizer runtimes and the benchmarks' library and peers.
NATIVE_PACKAGES=(libasan8 libubsan1 libtsan2
    libbenchmark-dev libcurl4-openssl-dev libboost-url1.81-dev liburiparser-dev)
LINUX32_PACKAGES=(g++-multilib lib32asan8 lib32ubsan1 valgrind libc6-dbg:i386)
WIN32_PACKAGES=(g++-mingw-w64-i686 binutils-mingw-w64-i686 wine wine32:i386
    strip-nondeterminism)
FUZZ_PACKAGES=(clang-14 libclang-rt-14-dev)
# The 32-bit fuzz build: clang's i386 runtimes come with libclang-rt-14-dev, the 32-bit C++
# library with the multilib compilers.
FUZZ32_PACKAGES=(g++-multilib)
# The report of scripts/bench.sh: ratios and table in Python, the chart in gnuplot.
BENCH_PACKAGES=(python3 gnuplot-nox)
# The 32-bit benchmarks. liburiparser-dev cannot sit beside its amd64 copy, so the 32-bit
# library comes alone and the build takes the headers of the amd64 package.
LINUX32_BENCH_PACKAGES=(libbenchmark-dev:i386 libcurl4-openssl-dev:i386
    libboost-url1.81-dev:i386 liburiparser1:i386)
