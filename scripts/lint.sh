#!/usr/bin/env bash
# Checks that every C++ source is formatted and every shell script clean under shellcheck, and
# runs clang-tidy over each C++ unit with the compile commands of the first named preset that
# builds it (default: native, then win32). With --fix, clang-format first rewrites the sources
# in place; the test command never passes it.
# Usage: scripts/lint.sh [--fix] [PRESET...]
set -euo pipefail
cd "$(dirname "$0")/.."
fix=no
if [ "${1:-}" = --fix ]; then
    fix=yes
    shift
fi
presets=("$@")
chosen=yes
if [ ${#presets[@]} -eq 0 ]; then
    presets=(native win32)
    chosen=no
fi
for preset in "${presets[@]}"; do
    case $preset in
    -*)
        echo "usage: scripts/lint.sh [--fix] [PRESET...]" >&2
        exit 2
        ;;
    esac
done
source scripts/packages.sh
ensure_packages_for lint "${presets[@]}"

# Prints one a line the project's files that match the patterns: a name pattern, or a path from
# the top. In a git checkout those git tracks or would track; in a tree without git metadata,
# such as an unpacked source archive, every such file outside build/.
project_files() {
    if [ -e .git ]; then
        git ls-files --cached --others --exclude-standard "$@"
        return
    fi
    local tests=() pattern
    for pattern in "$@"; do
        [ ${#tests[@]} -eq 0 ] || tests+=(-o)
        case $pattern in
        */*) tests+=(-path "./$pattern") ;;
        *) tests+=(-name "$pattern") ;;
        esac
    done
    find . -path ./build -prune -o -type f \( "${tests[@]}" \) -print | sed 's|^\./||' | sort
}

# Fills the array named $1 with the lines that the rest of the arguments, a command, prints; fails
# with a message naming what when the command fails or prints nothing.
lines_of() {
    local into=$1 what=$2 list
    shift 2
    if ! list=$("$@"); then
        echo "lint: cannot list $what" >&2
        exit 1
    fi
    if [ -z "$list" ]; then
        echo "lint: found no $what" >&2
        exit 1
    fi
    mapfile -t "$into" <<<"$list"
}

sources=()
lines_of sources "C++ sources (*.cpp, *.h)" project_files '*.cpp' '*.h'
if [ $fix = yes ]; then
    clang-format -i "${sources[@]}"
fi
clang-format --dry-run --Werror "${sources[@]}"

# Every shell script, following the files they source.
scripts=()
lines_of scripts "shell scripts (*.sh, .ci/run)" project_files '*.sh' .ci/run
if ! shellcheck -x "${scripts[@]}"; then
    echo "lint: shellcheck found faults" >&2
    exit 1
fi

# Runs clang-tidy over units of one preset's build (tidy PRESET REGEX...), on every core; prints
# the findings and fails when there are any. clang reads a Windows build's commands with the
# target and the system headers of mingw's g++.
tidy() {
    local preset=$1 report status=0 args=() dirs=() dir
    shift
    case $preset in
    win32*)
        args=(-extra-arg=--target=i686-w64-mingw32)
        lines_of dirs "the system include folders of mingw's g++" mingw_include_dirs
        for dir in "${dirs[@]}"; do args+=("-extra-arg=-isystem$dir"); done
        ;;
    esac
    report=$(run-clang-tidy -quiet -j "$(nproc)" -p "build/$preset" "${args[@]}" "$@" 2>&1) ||
        status=$?
    if [ $status -ne 0 ]; then
        grep -v -e '^clang-tidy' -e 'warnings generated' <<<"$report" >&2
        echo "lint: clang-tidy found faults in units of the $preset build" >&2
    fi
    return $status
}
# The folders of mingw's C++ library and C headers, but not g++'s own headers (intrinsics such as
# emmintrin.h, stddef.h), which use g++'s builtins: clang takes its own in their place.
mingw_include_dirs() {
    local search
    search=$(i686-w64-mingw32-g++-posix -xc++ -E -v /dev/null 2>&1) || return
    sed -n '/^#include <...>/,/^End of search list/p' <<<"$search" | sed -n 's/^ \(\/.*\)/\1/p' |
        grep -v -E '/lib/gcc/[^/]+/[^/]+/include(-fixed)?$'
}
# run-clang-tidy selects units by regexes over their full paths.
as_regexes() { printf "^$PWD/%s\$\n" "$@" | sed 's/[.+]/\\&/g'; }
in_build() { grep -qF "\"file\": \"$PWD/$2\"" "build/$1/compile_commands.json"; }

for preset in "${presets[@]}"; do
    cmake --preset "$preset" >/dev/null
done
unchecked=()
declare -A units_of
for unit in "${sources[@]}"; do
    [[ $unit == *.cpp ]] || continue
    owner=""
    for preset in "${presets[@]}"; do
        if in_build "$preset" "$unit"; then
            owner=$preset
            break
        fi
    done
    if [ -n "$owner" ]; then
        units_of[$owner]+="$unit "
    else
        unchecked+=("$unit")
    fi
done
if [ ${#unchecked[@]} -gt 0 ]; then
    if [ $chosen = no ]; then
        echo "lint: built by neither the native nor the win32 preset: ${unchecked[*]}" >&2
        exit 1
    fi
    echo "lint: not built by ${presets[*]}, so left to clang-tidy in another run: ${unchecked[*]}"
fi
if [ ${#units_of[@]} -eq 0 ]; then
    echo "lint: the presets ${presets[*]} build none of the C++ units" >&2
    exit 1
fi
for preset in "${presets[@]}"; do
    [ -n "${units_of[$preset]:-}" ] || continue
    read -r -a units <<<"${units_of[$preset]}"
    regexes=()
    lines_of regexes "the units of $preset" as_regexes "${units[@]}"
    tidy "$preset" "${regexes[@]}" || exit 1
done
echo "lint: clean (${#sources[@]} C++ files, ${#scripts[@]} shell scripts)"
