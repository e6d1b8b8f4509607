#!/usr/bin/env bash
# Builds the whole fuzz preset, then fuzzes the libFuzzer harnesses side by side for a bounded
# time, each on a copy of its seed corpus in the build tree; fails when the build fails or any
# harness crashes or breaks a property.
# Usage: scripts/fuzz.sh [SECONDS]   (seconds per harness, default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
if [ $# -gt 1 ] || ! [[ $seconds =~ ^[1-9][0-9]*$ ]]; then
    echo "fuzz: SECONDS must be one positive whole number" >&2
    echo "usage: scripts/fuzz.sh [SECONDS]" >&2
    exit 2
fi
source scripts/packages.sh
ensure_packages_for fuzz

harnesses=(encode decode round_trip)
cmake --preset fuzz >/dev/null
# The whole preset, not the harnesses alone, so that a target it cannot build fails the run.
cmake --build --preset fuzz

# Fuzzes one harness; its log, grown corpus and any failing input stay in build/fuzz/work.
fuzz_one() {
    local harness=$1 work=build/fuzz/work/$1 runs
    rm -rf "$work" && mkdir -p "$work/corpus" "$work/artifacts" &&
        cp fuzz/corpus/"$harness"/* "$work/corpus/" || return 1
    if ! build/fuzz/bin/"${harness}"_fuzzer -max_total_time="$seconds" -max_len=8192 \
        -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus" \
        >"$work/fuzz.log" 2>&1; then
        tail -n 30 "$work/fuzz.log" >&2
        echo "fuzz: $harness failed; its input is in $work/artifacts/" >&2
        return 1
    fi
    if ! runs=$(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$work/fuzz.log"); then
        echo "fuzz: $harness gave no run count; see $work/fuzz.log" >&2
        return 1
    fi
    echo "fuzz: $harness: $runs"
}

# The harnesses fuzz side by side, each on a core of its own; their reports follow in order.
# Each runs in a process group of its own, which a run that ends early stops whole.
mkdir -p build/fuzz/work
pids=()
set -m
trap 'kill -- "${pids[@]/#/-}" 2>/dev/null || true' EXIT
trap 'exit 130' INT TERM
for harness in "${harnesses[@]}"; do
    fuzz_one "$harness" >"build/fuzz/work/$harness.report" 2>&1 &
    pids+=($!)
done
passed=0
failed=0
for i in "${!harnesses[@]}"; do
    if wait "${pids[$i]}"; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
    cat "build/fuzz/work/${harnesses[$i]}.report"
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
