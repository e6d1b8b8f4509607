#!/usr/bin/env bash
# Times the working tree's codec against each named revision's, or else against each standing
# baseline of bench/baselines.txt and the revision before. It builds each codec as a module beside
# codec_compare (bench/compare), natively and in 32 bits, and times every case on one pinned core,
# round after round, each build right after the other within a round. It prints each case's time
# and ratio, new ÷ old, and flags a case more than 5 % slower than the fastest revision.
# Usage: scripts/bench.sh --compare [--rounds N] [--filter REGEX] [--preset native|linux32] [REV...]
# Exit status: 0 when no case is flagged, 1 when one is, 2 on bad arguments or any other failure.
set -Eeuo pipefail
# Any failure but the report's own verdict ends with status 2, so that 1 means a flagged case.
trap 'exit 2' ERR
cd "$(dirname "$0")/.."
usage() {
    echo "usage: scripts/bench.sh --compare [--rounds N] [--filter REGEX] [--preset native|linux32] [REV...]" >&2
    echo "  with no REV: each standing baseline of bench/baselines.txt and the revision before," >&2
    echo "  which is HEAD when codec/ has uncommitted changes, else the parent of the last commit" >&2
    echo "  that changed codec/" >&2
    exit 2
}
rounds=10
filter=.
presets=(native linux32)
while [ $# -gt 0 ]; do
    case $1 in
    --rounds)
        if [ $# -lt 2 ] || ! [[ $2 =~ ^[1-9][0-9]*$ ]]; then
            echo "bench: --rounds takes one positive whole number" >&2
            usage
        fi
        rounds=$2
        shift 2
        ;;
    --filter)
        if [ $# -lt 2 ] || [ -z "$2" ]; then
            echo "bench: --filter takes a regular expression over names such as encode/url/4096" >&2
            usage
        fi
        filter=$2
        shift 2
        ;;
    --preset)
        if [ $# -lt 2 ] || { [ "$2" != native ] && [ "$2" != linux32 ]; }; then
            echo "bench: --preset takes native or linux32" >&2
            usage
        fi
        presets=("$2")
        shift 2
        ;;
    -*)
        echo "bench: unknown option '$1'" >&2
        usage
        ;;
    *) break ;;
    esac
done
if [[ " ${presets[*]} " == *" linux32 "* ]] && ! scripts/x86-32.sh --timing; then
    echo "bench: --preset native compares the native build alone" >&2
    exit 1
fi
source scripts/packages.sh
ensure_packages_for bench
if ! git rev-parse --git-dir >/dev/null 2>&1; then
    echo "bench: --compare takes revisions from git, and this tree is no git checkout" >&2
    exit 2
fi

work=build/compare
source scripts/compare-revisions.sh
revisions=$(compare_revisions bench/baselines.txt "$@") || exit 2
# Each codec by name: "new" is the working tree's, each revision's is its commit's short name.
names=(new)
declare -A codec_dir=([new]=$PWD/codec)
echo "bench: new: the working tree's codec/" >&2
while read -r sha why; do
    short=$(git rev-parse --short "$sha")
    if ! git cat-file -e "$sha:codec" 2>/dev/null; then
        echo "bench: $short has no codec/ folder to compare with" >&2
        exit 2
    fi
    src=$work/src/$sha
    if [ ! -d "$src/codec" ]; then
        rm -rf "$src" && mkdir -p "$src"
        git archive "$sha" codec | tar -x -C "$src"
    fi
    names+=("$short")
    codec_dir[$short]=$PWD/$src/codec
    echo "bench: $short: $why" >&2
done <<<"$revisions"

# The core the runs share: the last one, which the system's own work uses least.
core=$(($(nproc) - 1))
results=()
for preset in "${presets[@]}"; do
    toolchain=()
    [ "$preset" = linux32 ] && toolchain=(-DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/linux32.cmake")
    modules=()
    for name in "${names[@]}"; do
        build=$work/$preset/$name
        cmake -S bench/compare -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DCODEC_DIR="${codec_dir[$name]}" "${toolchain[@]}" >"$work/configure.log" 2>&1 || {
            cat "$work/configure.log" >&2
            echo "bench: cannot configure the comparison over the codec of $name ($preset)" >&2
            exit 2
        }
        cmake --build "$build" >"$work/build.log" 2>&1 || {
            tail -n 30 "$work/build.log" >&2
            echo "bench: cannot build the codec of $name ($preset)" >&2
            exit 2
        }
        modules+=(--codec "$name=$build/codec_module.so")
    done
    json=$work/$preset.json
    echo "bench: $preset, $rounds rounds on core $core: ${names[*]}" >&2
    if ! taskset -c "$core" "$work/$preset/new/codec_compare" "${modules[@]}" --rounds "$rounds" \
        --cases "$filter" --benchmark_min_time=0.05 --benchmark_format=json \
        >"$json" 2>"$work/$preset.log"; then
        cat "$work/$preset.log" >&2
        echo "bench: codec_compare failed ($preset)" >&2
        exit 2
    fi
    results+=("$preset=$json")
done
# Its status is the comparison's: 1 when a case is flagged.
exec python3 scripts/bench_compare.py "${results[@]}"
