#!/usr/bin/env python3
"""Prints the comparison that scripts/bench-compare.sh ran: each case's time and ratio, new ÷ old.

Usage: bench_compare.py PRESET=JSON...
Each JSON is codec_compare's output, whose benchmarks are named "encode/url/65536/BUILD/ROUND";
the build "new" is the working tree's codec, the others revisions. A ratio is the median over the
rounds of the round's new time over its old time, with the middle half of the rounds' ratios
beside it; over 1.05 the row is marked slower. The last column compares new with the fastest
revision, the one of the lowest median time, and flags the case when that ratio is over 1.05.
The last line lists the flagged cases of every preset, or says there are none.
Exit status: 0 when no case is flagged, 1 when one is, 2 on bad arguments or input.
"""
import bench_json
import statistics
import sys

SLOWER = 1.05
UNITS = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}


def fail(message):
    bench_json.fail("bench_compare", message)


def load(path):
    """CPU times in ns by case, then build, then round, and the builds, new first."""
    data = bench_json.read_json("bench_compare", path)
    runs = data.get("benchmarks") if isinstance(data, dict) else None
    if not isinstance(runs, list):
        fail(f"{path} has no list of benchmarks")
    times = {}
    builds = []
    for run in runs:
        try:
            method, kind, size, build, round_ = run["name"].split("/")
            time = run["cpu_time"] * UNITS[run["time_unit"]]
            int(size)
        except (KeyError, TypeError, ValueError):
            fail(f"{path}: not a run of codec_compare: {run}")
        times.setdefault(f"{method}/{kind}/{size}", {}).setdefault(build, {})[round_] = time
        if build not in builds:
            builds.append(build)
    if not times:
        fail(f"{path} holds no benchmark")
    if "new" not in builds or len(builds) < 2:
        fail(f"{path} compares no revision with the new build")
    for case, by_build in times.items():
        if len(by_build) != len(builds):
            fail(f"{path}: {case} lacks a run of some build")
    return times, ["new"] + [b for b in builds if b != "new"]


def quartiles(values):
    """The median and the middle half of values."""
    values = sorted(values)
    if len(values) < 4:
        return statistics.median(values), values[0], values[-1]
    low, middle, high = statistics.quantiles(values, n=4)
    return middle, low, high


def round_ratios(runs, old):
    """The median, low and high quartile of each round's ratio new ÷ old."""
    ratios = [runs["new"][r] / runs[old][r] for r in runs["new"] if r in runs[old]]
    if not ratios:
        fail(f"no round ran both new and {old}")
    return quartiles(ratios)


def sort_key(case):
    method, kind, size = case.split("/")
    return method != "encode", kind, int(size)


def report(preset, times, builds):
    """Prints one preset's table; returns the count of slower cases per revision and the flagged
    cases, each as (case, ratio, fastest revision)."""
    olds = builds[1:]
    header = ("| Case | size | new ns |" + "".join(f" {o} ns | new ÷ {o} |" for o in olds) +
              " new ÷ fastest |")
    rule = "|---|---:|---:|" + "---:|---|" * len(olds) + "---|"
    print(f"### {preset}\n\n{header}\n{rule}")
    slower = {old: 0 for old in olds}
    flagged = []
    for case in sorted(times, key=sort_key):
        method, kind, size = case.split("/")
        runs = times[case]
        medians = {build: statistics.median(runs[build].values()) for build in builds}
        row = f"| {method} {kind} | {size} | {medians['new']:,.0f} |"
        for old in olds:
            middle, low, high = round_ratios(runs, old)
            mark = " slower" if middle > SLOWER else ""
            slower[old] += middle > SLOWER
            row += f" {medians[old]:,.0f} | {middle:.3f} ({low:.2f}–{high:.2f}){mark} |"
        fastest = min(olds, key=lambda old: medians[old])
        middle, low, high = round_ratios(runs, fastest)
        mark = ""
        if middle > SLOWER:
            mark = " **flagged**"
            flagged.append((case, middle, fastest))
        print(f"{row} {middle:.3f} ({low:.2f}–{high:.2f}) {fastest}{mark} |")
    print()
    return slower, flagged


def main():
    if len(sys.argv) < 2:
        fail("usage: bench_compare.py PRESET=JSON...")
    flagged = []
    cases = 0
    presets = []
    for argument in sys.argv[1:]:
        preset, _, path = argument.partition("=")
        if not preset or not path:
            fail(f"not PRESET=JSON: {argument}")
        times, builds = load(path)
        slower, preset_flagged = report(preset, times, builds)
        sys.stdout.flush()
        for old, count in slower.items():
            print(f"bench_compare: {preset}: {count} of {len(times)} cases more than "
                  f"{SLOWER - 1:.0%} slower than {old}", file=sys.stderr)
        flagged += [(preset, *entry) for entry in preset_flagged]
        cases += len(times)
        presets.append(preset)
    sys.stderr.flush()
    limit = f"more than {SLOWER - 1:.0%} slower than the fastest revision"
    if not flagged:
        print(f"bench_compare: no case flagged: none of the {cases} cases "
              f"({', '.join(presets)}) is {limit}")
        return 0
    listed = ", ".join(f"{preset} {case} ({ratio:.3f} × {fastest})"
                       for preset, case, ratio, fastest in flagged)
    print(f"bench_compare: {len(flagged)} of {cases} cases flagged, {limit}: {listed}")
    return 1


if __name__ == "__main__":
    sys.exit(main())
