#!/usr/bin/env bash
# Runs the benchmarks natively and in 32 bits (the linux32-bench preset) with JSON output, and
# writes the results into docs/performance.md and the charts docs/performance-PRESET.png; fails
# when a target misses. --smoke builds and runs every benchmark for a moment and makes the same
# report in build/bench-smoke/, leaving docs/ alone.
# Usage: scripts/bench.sh [--smoke]
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -gt 1 ] || { [ $# -eq 1 ] && [ "$1" != --smoke ]; }; then
    echo "usage: scripts/bench.sh [--smoke]" >&2
    exit 2
fi
source scripts/packages.sh
scripts/ensure-packages.sh "${BUILD_PACKAGES[@]}" "${NATIVE_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"

presets=(native)
if scripts/ensure-packages.sh "${LINUX32_PACKAGES[@]}" "${LINUX32_BENCH_PACKAGES[@]}"; then
    presets+=(linux32-bench)
else
    echo "bench: the 32-bit benchmark packages could not be installed beside the 64-bit ones" \
        "(see above); linux32 is skipped" >&2
fi

if [ "${1:-}" = --smoke ]; then
    out=build/bench-smoke
    run_options=(--benchmark_min_time=0.001)
    report_options=()
    mkdir -p "$out"
    cp docs/performance.md "$out/"
else
    out=docs
    # The median of three runs of each benchmark, their order shuffled so that a slow spell of
    # the machine spreads over all of them.
    run_options=(--benchmark_min_time=0.2 --benchmark_repetitions=3
        --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true)
    report_options=(--check)
fi

reports=()
for preset in "${presets[@]}"; do
    name=${preset%-bench}
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" --target url_bench
    json=build/$preset/url_bench.json
    echo "bench: running $name, log in build/$preset/url_bench.log"
    if ! build/"$preset"/bin/url_bench "${run_options[@]}" --benchmark_out="$json" \
        --benchmark_out_format=json >"build/$preset/url_bench.log" 2>&1; then
        tail -n 20 "build/$preset/url_bench.log" >&2
        echo "bench: url_bench failed in $preset" >&2
        exit 1
    fi
    reports+=("$name=$json")
done

status=0
python3 scripts/bench_report.py "${report_options[@]}" "$out/performance.md" build \
    "${reports[@]}" || status=$?
for report in "${reports[@]}"; do
    name=${report%%=*}
    gnuplot -e "data='build/chart-$name.dat'; output='$out/performance-$name.png'; preset='$name'" \
        scripts/bench_chart.gp
done
[ "$status" -eq 0 ] || echo "bench: a target missed; see $out/performance.md" >&2
exit "$status"
