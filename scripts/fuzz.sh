#!/usr/bin/env bash
# Builds the whole fuzz and fuzz32 presets (64-bit and 32-bit x86), then fuzzes the libFuzzer
# harnesses of both builds side by side for a bounded time, each on a copy of its seed corpus in
# its build tree; fails when a build fails or any harness crashes or breaks a property.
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

presets=(fuzz fuzz32)
harnesses=(encode decode round_trip steps)
for preset in "${presets[@]}"; do
    cmake --preset "$preset" >/dev/null
    # The whole preset, not the harnesses alone, so that a target it cannot build fails the run.
    cmake --build --preset "$preset"
done

# Fuzzes one harness of one build; its log, grown corpus and any failing input stay in
# build/PRESET/work/HARNESS. A 32-bit harness runs where 32-bit programs run (scripts/x86-32.sh).
fuzz_one() {
    local preset=$1 harness=$2 work=build/$1/work/$2 runs run=()
    rm -rf "$work" && mkdir -p "$work/corpus" "$work/artifacts" &&
        cp fuzz/corpus/"$harness"/* "$work/corpus/" || return 1
    [ "$preset" = fuzz32 ] && run=(scripts/x86-32.sh)
    if ! "${run[@]}" build/"$preset"/bin/"${harness}"_fuzzer -max_total_time="$seconds" \
        -max_len=8192 -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus" \
        >"$work/fuzz.log" 2>&1; then
        tail -n 30 "$work/fuzz.log" >&2
        echo "fuzz: $preset $harness failed; its input is in $work/artifacts/" >&2
        return 1
    fi
    if ! runs=$(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$work/fuzz.log"); then
        echo "fuzz: $preset $harness gave no run count; see $work/fuzz.log" >&2
        return 1
    fi
    echo "fuzz: $preset $harness: $runs"
}

# The harnesses fuzz side by side, each on a core of its own; their reports follow in order.
# Each runs in a process group of its own, which a run that ends early stops whole.
reports=()
pids=()
set -m
trap 'kill -- "${pids[@]/#/-}" 2>/dev/null || true' EXIT
trap 'exit 130' INT TERM
for preset in "${presets[@]}"; do
    mkdir -p "build/$preset/work"
    for harness in "${harnesses[@]}"; do
        fuzz_one "$preset" "$harness" >"build/$preset/work/$harness.report" 2>&1 &
        pids+=($!)
        reports+=("build/$preset/work/$harness.report")
    done
done
passed=0
failed=0
for i in "${!reports[@]}"; do
    if wait "${pids[$i]}"; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
    cat "${reports[$i]}"
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
