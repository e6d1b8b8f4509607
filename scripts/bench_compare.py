#!/usr/bin/env python3
"""Prints the comparison that scripts/bench-compare.sh ran: each case's time and ratio, new ÷ old.

Usage: bench_compare.py PRESET=JSON...
Each JSON is codec_compare's output, whose benchmarks are named "encode/url/65536/BUILD/ROUND";
the build "new" is the working tree's codec, the others revisions. A ratio is the median over the
rounds of the round's new time over its old time, with the middle half of the rounds' ratios
beside it; over 1.05 the row is marked slower. With more than one revision, the last column
compares the new median time with the faster of the revisions' median times.
"""
import bench_json
import statistics
import sys

SLOWER = 1.05


def fail(message):
    bench_json.fail("bench_compare", message)


def load(path):
    """CPU times in ns by case, then build, then round, and the builds in their first order."""
    data = bench_json.read_json("bench_compare", path)
    times = {}
    builds = []
    for run in data["benchmarks"]:
        method, kind, size, build, round_ = run["name"].split("/")
        scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[run["time_unit"]]
        times.setdefault(f"{method}/{kind}/{size}", {}).setdefault(build, {})[round_] = (
            run["cpu_time"] * scale)
        if build not in builds:
            builds.append(build)
    if not times:
        fail(f"{path} holds no benchmark")
    if "new" not in builds or len(builds) < 2:
        fail(f"{path} compares no revision with the new build")
    return times, ["new"] + [b for b in builds if b != "new"]


def quartiles(values):
    """The median and the middle half of values."""
    values = sorted(values)
    if len(values) < 4:
        return statistics.median(values), values[0], values[-1]
    low, middle, high = statistics.quantiles(values, n=4)
    return middle, low, high


def sort_key(case):
    method, kind, size = case.split("/")
    return method != "encode", kind, int(size)


def report(preset, times, builds):
    """Prints one preset's table; returns the count of slower cases per revision."""
    olds = builds[1:]
    header = "| Case | size | new ns |" + "".join(f" {o} ns | new ÷ {o} |" for o in olds)
    rule = "|---|---:|---:|" + "---:|---|" * len(olds)
    if len(olds) > 1:
        header += " new ÷ faster |"
        rule += "---:|"
    print(f"### {preset}\n\n{header}\n{rule}")
    slower = {old: 0 for old in olds}
    for case in sorted(times, key=sort_key):
        method, kind, size = case.split("/")
        runs = times[case]
        new_median = statistics.median(runs["new"].values())
        row = f"| {method} {kind} | {size} | {new_median:,.0f} |"
        for old in olds:
            ratios = [runs["new"][r] / runs[old][r] for r in runs["new"] if r in runs[old]]
            middle, low, high = quartiles(ratios)
            mark = " slower" if middle > SLOWER else ""
            slower[old] += middle > SLOWER
            old_median = statistics.median(runs[old].values())
            row += f" {old_median:,.0f} | {middle:.3f} ({low:.2f}–{high:.2f}){mark} |"
        if len(olds) > 1:
            fastest = min(statistics.median(runs[old].values()) for old in olds)
            row += f" {new_median / fastest:.3f} |"
        print(row)
    print()
    return slower, len(times)


def main():
    if len(sys.argv) < 2:
        fail("usage: bench_compare.py PRESET=JSON...")
    for argument in sys.argv[1:]:
        preset, _, path = argument.partition("=")
        if not path:
            fail(f"not PRESET=JSON: {argument}")
        times, builds = load(path)
        slower, cases = report(preset, times, builds)
        for old, count in slower.items():
            print(f"bench_compare: {preset}: {count} of {cases} cases more than "
                  f"{SLOWER - 1:.0%} slower than {old}", file=sys.stderr)


if __name__ == "__main__":
    main()
