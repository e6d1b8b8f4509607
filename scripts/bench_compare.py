#!/usr/bin/env python3
"""Prints the comparison that scripts/bench-compare.sh ran: each case's time and ratio, new ÷ old.

Usage: bench_compare.py PRESET/NAME=DIR...
Each DIR holds round-N.json, codec_compare's output of round N; per preset the first NAME is the
working tree's codec ("new"), the others revisions. A ratio is the median over the rounds of the
round's new time over its old time, with the range of the rounds beside it; over 1.05 the row is
marked slower. With more than one revision, the last column compares with the faster of them.
"""
import glob
import json
import os
import statistics
import sys

SLOWER = 1.05


def fail(message):
    print(f"bench_compare: {message}", file=sys.stderr)
    sys.exit(2)


def load_rounds(directory):
    """Each benchmark's CPU times in ns, one per round, by name."""
    paths = sorted(glob.glob(os.path.join(directory, "round-*.json")),
                   key=lambda p: int(p.rsplit("-", 1)[1].split(".")[0]))
    if not paths:
        fail(f"no rounds in {directory}")
    times = {}
    for path in paths:
        try:
            with open(path, encoding="utf-8") as f:
                data = json.load(f)
        except (OSError, ValueError) as error:
            fail(f"cannot read {path}: {error}")
        for run in data["benchmarks"]:
            scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[run["time_unit"]]
            times.setdefault(run["name"], []).append(run["cpu_time"] * scale)
    if not times:
        fail(f"the rounds in {directory} hold no benchmark; did the filter match none?")
    return times


def ratio(new, old):
    ratios = [n / o for n, o in zip(new, old)]
    return statistics.median(ratios), min(ratios), max(ratios)


def sort_key(name):
    method, kind, size = name.split("/")
    return method != "encode", kind, int(size)


def report(preset, builds):
    """Prints one preset's table; returns the count of slower cases and of cases per revision."""
    (_, new), olds = builds[0], builds[1:]
    header = "| Case | size | new ns |"
    rule = "|---|---:|---:|"
    for name, _ in olds:
        header += f" {name} ns | new ÷ {name} |"
        rule += "---:|---|"
    if len(olds) > 1:
        header += " new ÷ faster |"
        rule += "---:|"
    print(f"### {preset}\n\n{header}\n{rule}")
    slower = {name: 0 for name, _ in olds}
    for case in sorted(new, key=sort_key):
        method, kind, size = case.split("/")
        row = f"| {method} {kind} | {size} | {statistics.median(new[case]):,.0f} |"
        fastest = None
        for name, old in olds:
            if case not in old:
                row += " | |"
                continue
            middle, low, high = ratio(new[case], old[case])
            mark = " slower" if middle > SLOWER else ""
            slower[name] += middle > SLOWER
            row += f" {statistics.median(old[case]):,.0f} | {middle:.3f} ({low:.2f}–{high:.2f}){mark} |"
            median_old = statistics.median(old[case])
            fastest = median_old if fastest is None else min(fastest, median_old)
        if len(olds) > 1:
            row += f" {statistics.median(new[case]) / fastest:.3f} |"
        print(row)
    print()
    return slower, len(new)


def main():
    if len(sys.argv) < 3:
        fail("usage: bench_compare.py PRESET/NAME=DIR...")
    presets = {}
    for argument in sys.argv[1:]:
        label, _, directory = argument.partition("=")
        preset, _, name = label.partition("/")
        if not directory or not name:
            fail(f"not PRESET/NAME=DIR: {argument}")
        presets.setdefault(preset, []).append((name, load_rounds(directory)))
    for preset, builds in presets.items():
        if len(builds) < 2:
            fail(f"{preset} has nothing to compare with")
        slower, cases = report(preset, builds)
        for name, count in slower.items():
            print(f"bench_compare: {preset}: {count} of {cases} cases more than "
                  f"{SLOWER - 1:.0%} slower than {name}", file=sys.stderr)


if __name__ == "__main__":
    main()
