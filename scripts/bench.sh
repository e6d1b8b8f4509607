#!/usr/bin/env bash
# Runs the benchmarks natively and in 32 bits (the linux32-bench preset), or in the presets that
# --preset names, with JSON output, and writes their results into docs/performance.md and the
# charts docs/performance-PRESET.png; fails when a target misses. --smoke builds and runs every
# benchmark for a moment and makes the same report in build/bench-smoke/, leaving docs/ alone.
# --compare times the working tree's codec against the revisions named; with none named, against
# the standing baselines of bench/baselines.txt and the revision before (scripts/bench-compare.sh).
# Usage: scripts/bench.sh [--smoke] [--preset native|linux32]...
#        scripts/bench.sh --compare [--rounds N] [--filter REGEX] [--preset native|linux32] [REV...]
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = --compare ]; then
    shift
    exec scripts/bench-compare.sh "$@"
fi
usage() {
    echo "usage: scripts/bench.sh [--smoke] [--preset native|linux32]..." >&2
    echo "       scripts/bench.sh --compare [--rounds N] [--filter REGEX] [--preset native|linux32] [REV...]" >&2
    echo "  --preset, once or more, runs only the presets named; the report keeps the others'" >&2
    echo "  sections of docs/performance.md as they are" >&2
    exit 2
}
smoke=no
native=no
linux32=no
while [ $# -gt 0 ]; do
    case $1 in
    --smoke)
        smoke=yes
        shift
        ;;
    --preset)
        if [ $# -lt 2 ]; then
            echo "bench: --preset takes native or linux32" >&2
            usage
        fi
        case $2 in
        native) native=yes ;;
        linux32) linux32=yes ;;
        *)
            echo "bench: no preset named '$2'; --preset takes native or linux32" >&2
            usage
            ;;
        esac
        shift 2
        ;;
    --compare)
        echo "bench: --compare comes first, before its own options" >&2
        usage
        ;;
    *)
        echo "bench: unknown option '$1'" >&2
        usage
        ;;
    esac
done
# Both when none is named, native first as in the report.
if [ $native = no ] && [ $linux32 = no ]; then
    native=yes
    linux32=yes
fi
presets=()
[ $native = no ] || presets+=(native)
[ $linux32 = no ] || presets+=(linux32-bench)
# The 32-bit build runs where 32-bit programs run (scripts/x86-32.sh). A smoke run times nothing,
# so it may run in an emulated machine.
if [ $linux32 = yes ] && [ $smoke = no ] && ! scripts/x86-32.sh --timing; then
    echo "bench: --preset native times the native build alone" >&2
    exit 1
fi
source scripts/packages.sh
ensure_packages_for bench

# The JSON, logs and chart data go to work/; the report to out/.
if [ $smoke = yes ]; then
    work=build/bench-smoke
    out=$work
    run_options=(--benchmark_min_time=0.001)
    report_options=()
    mkdir -p "$work"
    cp docs/performance.md "$out/"
else
    work=build/bench
    out=docs
    mkdir -p "$work"
    # The median of three runs of each benchmark. They run in their registered order, so that the
    # codec and the reference of each case follow each other and meet the heap in the same state,
    # which sets most of the cost of a 16-byte call.
    run_options=(--benchmark_min_time=0.3 --benchmark_repetitions=3
        --benchmark_report_aggregates_only=true)
    report_options=(--check)
fi

reports=()
for preset in "${presets[@]}"; do
    name=${preset%-bench}
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" --target url_bench
    json=$work/$name.json
    echo "bench: running $name, log in $work/$name.log"
    run=()
    [ "$preset" = native ] || run=(scripts/x86-32.sh)
    if ! "${run[@]}" build/"$preset"/bin/url_bench "${run_options[@]}" --benchmark_out="$json" \
        --benchmark_out_format=json >"$work/$name.log" 2>&1; then
        tail -n 20 "$work/$name.log" >&2
        echo "bench: url_bench failed in $preset" >&2
        exit 1
    fi
    reports+=("$name=$json")
done

status=0
python3 scripts/bench_report.py "${report_options[@]}" "$out/performance.md" "$work" \
    "${reports[@]}" || status=$?
[ "$status" -le 1 ] || exit "$status"
for report in "${reports[@]}"; do
    name=${report%%=*}
    gnuplot -e "data='$work/chart-$name.dat'; output='$out/performance-$name.png'; preset='$name'" \
        scripts/bench_chart.gp
done
[ "$status" -eq 0 ] || echo "bench: a target missed; see $out/performance.md" >&2
exit "$status"
