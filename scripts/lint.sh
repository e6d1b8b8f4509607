#!/usr/bin/env bash
# Checks that every C++ source is formatted and clean under clang-tidy; --fix reformats.
# Usage: scripts/lint.sh [--fix]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-packages.sh clang-format clang-tidy cmake ninja-build googletest

mapfile -t sources < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.h')
if [ "${1:-}" = --fix ]; then
    clang-format -i "${sources[@]}"
fi
clang-format --dry-run --Werror "${sources[@]}"

cmake --preset native >/dev/null
mapfile -t units < <(printf '%s\n' "${sources[@]}" | grep '\.cpp$')
report=$(clang-tidy -p build/native --quiet "${units[@]}" 2>&1 || true)
if grep -q 'error:' <<<"$report"; then
    grep -v 'warnings generated' <<<"$report" >&2
    echo "lint: clang-tidy found faults" >&2
    exit 1
fi
echo "lint: clean"
