#!/usr/bin/env bash
# Builds and runs every test of the named presets, after installing all that they need at once
# and linting what they build. Without PRESET arguments: every preset, native, linux32 (also
# under valgrind), win32 (under Wine), win32-ubsan, asan, asan32 and tsan, then a smoke run of
# the benchmarks and 60 s of fuzzing.
# Usage: scripts/test.sh [PRESET...]
set -euo pipefail
cd "$(dirname "$0")/.."
all_presets=(native linux32 win32 win32-ubsan asan asan32 tsan)
presets=("$@")
for preset in "${presets[@]}"; do
    if ! printf '%s\n' "${all_presets[@]}" | grep -qxF -- "$preset"; then
        echo "test: no preset named '$preset'; the presets are: ${all_presets[*]}" >&2
        exit 2
    fi
done
source scripts/packages.sh
if [ $# -eq 0 ]; then
    presets=("${all_presets[@]}")
    ensure_packages_for lint "${presets[@]}" bench fuzz
else
    ensure_packages_for lint "${presets[@]}"
fi

scripts/lint.sh "${presets[@]}"

# The 32-bit presets' tests run where 32-bit programs run (scripts/x86-32.sh). In an emulated
# machine some take three and a half times their limits, so there the limits grow tenfold.
scale=1
if ! scripts/x86-32.sh --native; then
    scale=10
    echo "test: this machine runs no 32-bit x86 program itself; the 32-bit presets' tests run" \
        "in an emulated machine, with $scale times their time limits"
fi
jobs=$(nproc)
for preset in "${presets[@]}"; do
    echo "== $preset"
    case $preset in
    linux32 | win32 | win32-ubsan | asan32) run=(scripts/x86-32.sh) preset_scale=$scale ;;
    *) run=() preset_scale=1 ;;
    esac
    cmake --preset "$preset" -DTEST_TIME_SCALE="$preset_scale" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    "${run[@]}" ctest --preset "$preset" -j "$jobs"
done
# The whole run also smoke-runs the benchmarks and fuzzes each harness for a bounded time.
if [ $# -eq 0 ]; then
    scripts/bench.sh --smoke
    scripts/fuzz.sh
fi
