#!/usr/bin/env bash
# compare_revisions_test.sh LIBRARY: checks compare_revisions, the revisions that
# scripts/bench.sh --compare times, on a small git repository of its own: the baseline file's
# lines, tags and hashes, the revision before, each commit once, and one message for each fault.
set -euo pipefail
library=$(realpath "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
repo=$scratch/repo
export GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1 GIT_AUTHOR_NAME=test
export GIT_AUTHOR_EMAIL=test@localhost GIT_COMMITTER_NAME=test GIT_COMMITTER_EMAIL=test@localhost

# Commits FILE with TEXT in it and prints the commit's hash.
commit() {
    mkdir -p "$repo/$(dirname "$1")"
    echo "$2" >"$repo/$1"
    git -C "$repo" add "$1"
    git -C "$repo" commit -q -m "$1: $2"
    git -C "$repo" rev-parse HEAD
}
git init -q "$repo"
oldest=$(commit codec/step.cpp 1)
tagged=$(commit codec/step.cpp 2)
git -C "$repo" tag -a v1.0 -m "release 1.0"
speed=$(commit codec/step.cpp 3)
docs=$(commit docs/notes.md "on the speed change")

failures=0
# Runs compare_revisions in the repository with ARGs and checks its status, its output and, for
# a failure, its one line of message: check WHAT STATUS OUTPUT MESSAGE-REGEX [ARG...].
check() {
    local what=$1 status=$2 output=$3 message=$4 got=0
    shift 4
    # shellcheck source=scripts/compare-revisions.sh
    (cd "$repo" && source "$library" && compare_revisions "$@") >"$scratch/out" 2>"$scratch/err" ||
        got=$?
    if [ "$got" -ne "$status" ] || [ "$(cat "$scratch/out")" != "$output" ] ||
        { [ -n "$message" ] && { [ "$(wc -l <"$scratch/err")" -ne 1 ] ||
            ! grep -qE "$message" "$scratch/err"; }; }; then
        echo "FAIL: $what: status $got, expected $status" >&2
        echo "output:"$'\n'"$(cat "$scratch/out")"$'\n'"expected:"$'\n'"$output" >&2
        echo "messages: $(cat "$scratch/err")" >&2
        failures=$((failures + 1))
    fi
}
baselines=$scratch/baselines.txt
lines() { printf '%s\n' "$@" >"$baselines"; }

lines "# Standing baselines: a revision and its reason." "" "${oldest:0:7} the first codec" \
    "  # an indented comment" "v1.0 the release 1.0"
oldest_line="$oldest baseline: the first codec"
tagged_line="$tagged baseline v1.0: the release 1.0"
before="the revision before: the parent of ${speed:0:7}, the last commit that changed codec/"
check "reads hashes and tags past comments, and the one before skips a docs commit" 0 \
    "$oldest_line"$'\n'"$tagged_line; $before" "" "$baselines"
echo 4 >"$repo/codec/step.cpp"
head_line="$docs the revision before: HEAD, as codec/ has uncommitted changes"
check "takes HEAD as the revision before while codec/ has uncommitted changes" 0 \
    "$oldest_line"$'\n'"$tagged_line"$'\n'"$head_line" "" "$baselines"
git -C "$repo" checkout -q codec
check "compares only the revisions named, each commit once, without the baseline file" 0 \
    "$docs named: HEAD; named: HEAD"$'\n'"$tagged named: v1.0; named: ${tagged:0:10}" \
    "" "$scratch/no-such-file" HEAD v1.0 HEAD "${tagged:0:10}"

missing="names 'v9\\.9', which is no revision of this clone"
check "fails on a revision named that the clone lacks" 2 "" "^bench: the command line $missing" \
    "$baselines" HEAD v9.9
lines "# baselines" "${oldest:0:7} the first codec" "v9.9 a release of another clone"
check "fails on a baseline that the clone lacks, naming its line" 2 "" \
    "^bench: $baselines:3 $missing" "$baselines"
lines "${oldest:0:7} the first codec" "v1.0"
check "fails on a baseline without a reason" 2 "" \
    "^bench: $baselines:2: 'v1\\.0' has no reason after it$" "$baselines"
lines "# baselines, none yet" ""
check "fails on a baseline file that names no revision" 2 "" \
    "^bench: $baselines names no revision$" "$baselines"
check "fails without a baseline file" 2 "" \
    "^bench: no file of standing baselines at $scratch/no-such-file$" "$scratch/no-such-file"

if [ "$failures" -gt 0 ]; then
    echo "compare_revisions: $failures case(s) failed" >&2
    exit 1
fi
