#!/usr/bin/env bash
# Checks that every C++ source is formatted and clean under clang-tidy, and every shell script
# under shellcheck; --fix reformats. Each C++ unit is checked with the compile commands of the
# build it belongs to: native, or win32 for the Windows-only ones.
# Usage: scripts/lint.sh [--fix]
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -gt 1 ] || { [ $# -eq 1 ] && [ "$1" != --fix ]; }; then
    echo "usage: scripts/lint.sh [--fix]" >&2
    exit 2
fi
source scripts/packages.sh
scripts/ensure-packages.sh clang-format clang-tidy shellcheck "${BUILD_PACKAGES[@]}" \
    "${NATIVE_PACKAGES[@]}" g++-mingw-w64-i686

mapfile -t sources < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.h')
if [ "${1:-}" = --fix ]; then
    clang-format -i "${sources[@]}"
fi
clang-format --dry-run --Werror "${sources[@]}"

cmake --preset native >/dev/null
cmake --preset win32 >/dev/null
# clang reads the mingw build's commands with the target and the system headers of mingw's g++.
win32_args=(-extra-arg=--target=i686-w64-mingw32)
while read -r dir; do
    win32_args+=("-extra-arg=-isystem$dir")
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

# Runs clang-tidy over units of one build (tidy BUILD [ARG...] REGEX...), on every core, with
# run-clang-tidy's ARGs; prints the findings and fails when there are any.
tidy() {
    local build=$1 report status=0
    shift
    report=$(run-clang-tidy -quiet -j "$(nproc)" -p "build/$build" "$@" 2>&1) || status=$?
    if [ $status -ne 0 ]; then
        grep -v -e '^clang-tidy' -e 'warnings generated' <<<"$report" >&2
        echo "lint: clang-tidy found faults in units of the $build build" >&2
    fi
    return $status
}
# run-clang-tidy selects units by regexes over their full paths.
as_regexes() { printf "^$PWD/%s\$\n" "$@" | sed 's/[.+]/\\&/g'; }
mapfile -t native_regexes < <(as_regexes "${native_units[@]}")
tidy native "${native_regexes[@]}" || exit 1
if [ ${#win32_units[@]} -gt 0 ]; then
    mapfile -t win32_regexes < <(as_regexes "${win32_units[@]}")
    tidy win32 "${win32_args[@]}" "${win32_regexes[@]}" || exit 1
fi

# Every shell script, following the files they source.
mapfile -t scripts < <(git ls-files --cached --others --exclude-standard '*.sh' .ci/run)
if ! shellcheck -x "${scripts[@]}"; then
    echo "lint: shellcheck found faults" >&2
    exit 1
fi
echo "lint: clean"
