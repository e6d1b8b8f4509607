#!/usr/bin/env bash
# Checks that every C++ source is formatted and clean under clang-tidy; --fix reformats.
# Each unit is checked with the compile commands of the build it belongs to: native, or win32
# for the Windows-only ones.
# Usage: scripts/lint.sh [--fix]
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -gt 1 ] || { [ $# -eq 1 ] && [ "$1" != --fix ]; }; then
    echo "usage: scripts/lint.sh [--fix]" >&2
    exit 2
fi
source scripts/packages.sh
scripts/ensure-packages.sh clang-format clang-tidy "${BUILD_PACKAGES[@]}" \
    "${NATIVE_PACKAGES[@]}" g++-mingw-w64-i686

mapfile -t sources < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.h')
if [ "${1:-}" = --fix ]; then
    clang-format -i "${sources[@]}"
fi
clang-format --dry-run --Werror "${sources[@]}"

cmake --preset native >/dev/null
cmake --preset win32 >/dev/null
# clang reads the mingw build's commands with the target and the system headers of mingw's g++.
win32_args=(--extra-arg=--target=i686-w64-mingw32)
while read -r dir; do
    win32_args+=("--extra-arg=-isystem$dir")
done < <(i686-w64-mingw32-g++-posix -xc++ -E -v /dev/null 2>&1 |
    sed -n '/^#include <...>/,/^End of search list/p' | grep '^ /')

in_build() { grep -qF "\"file\": \"$PWD/$2\"" "build/$1/compile_commands.json"; }
native_units=()
win32_units=()
for unit in $(printf '%s\n' "${sources[@]}" | grep '\.cpp$'); do
    if in_build native "$unit"; then
        native_units+=("$unit")
    elif in_build win32 "$unit"; then
        win32_units+=("$unit")
    else
        echo "lint: $unit is built by neither the native nor the win32 preset" >&2
        exit 1
    fi
done

# Runs clang-tidy over the units on every core; prints its report.
tidy() { xargs -P "$(nproc)" -n 2 clang-tidy --quiet "$@" 2>&1 || true; }
report=$(printf '%s\n' "${native_units[@]}" | tidy -p build/native)
if [ ${#win32_units[@]} -gt 0 ]; then
    report+=$(printf '%s\n' "${win32_units[@]}" | tidy -p build/win32 "${win32_args[@]}")
fi
if grep -q 'error:' <<<"$report"; then
    grep -v 'warnings generated' <<<"$report" >&2
    echo "lint: clang-tidy found faults" >&2
    exit 1
fi
echo "lint: clean"
