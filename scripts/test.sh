#!/usr/bin/env bash
# Builds and runs every test of every preset: native, linux32 (also under valgrind), win32
# (under Wine), and the sanitizer builds win32-ubsan, asan, asan32 and tsan; without PRESET
# arguments it then smoke-runs the benchmarks, builds the fuzz preset and fuzzes each harness
# for 60 s.
# Usage: scripts/test.sh [PRESET...]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
scripts/ensure-packages.sh "${BUILD_PACKAGES[@]}" "${NATIVE_PACKAGES[@]}" \
    "${LINUX32_PACKAGES[@]}" "${WIN32_PACKAGES[@]}"

scripts/lint.sh

presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(native linux32 win32 win32-ubsan asan asan32 tsan)
jobs=$(nproc)
for preset in "${presets[@]}"; do
    echo "== $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j "$jobs"
done
# The whole run also smoke-runs the benchmarks and fuzzes each harness for a bounded time.
if [ $# -eq 0 ]; then
    scripts/bench.sh --smoke
    scripts/fuzz.sh
fi
