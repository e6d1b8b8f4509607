#!/usr/bin/env python3
"""Turns url_bench's JSON into the results sections of docs/performance.md and chart data.

Usage: bench_report.py [--check] DOC OUTDIR PRESET=JSON...
PRESET is native or linux32. Replaces the sections of the presets given between the results
markers of DOC, keeps the others' as they are and adds a missing one in the order native,
linux32; writes OUTDIR/chart-PRESET.dat of each preset given for scripts/bench_chart.gp; and with
--check exits 1 when a target of a preset given misses; without it, it judges no target.
Benchmark names read "encode/url/boost/65536" and "call/encode/plain/16".
"""
import bench_json
import platform
import re
import sys

START = "<!-- bench-results:start -->"
END = "<!-- bench-results:end -->"
# The presets whose sections the results hold, in their order.
PRESETS = ["native", "linux32"]
SIZES = [16, 256, 4096, 65536, 1048576]
TARGET_SIZE = 65536
PEERS = ["curl", "boost", "uriparser"]
IMPLEMENTATIONS = ["codec", "reference"] + PEERS + ["memcpy", "floor"]
# The method and kind of data of every throughput benchmark, in the order of the tables.
CASES = [("encode", "plain"), ("encode", "url"), ("encode", "utf8"), ("encode", "cjk"),
         ("encode", "binary"), ("decode", "plain"), ("decode", "url"), ("decode", "utf8"),
         ("decode", "cjk"), ("decode", "binary"), ("decode", "escaped")]
# Cases that copy their argument unchanged: the stricter targets.
COPY_CASES = {("encode", "plain"), ("decode", "plain")}
# The codec's time over the floor's: the sizes, the cases and the most it may be.
TEXT_CASES = [("encode", "url"), ("encode", "utf8"), ("decode", "url"), ("decode", "utf8")]
MOSTLY_ESCAPED_CASES = [("encode", "binary"), ("decode", "escaped"), ("decode", "binary")]
LARGE = (4096, 65536)
FLOOR_TARGETS = [(LARGE, [("decode", "escaped"), ("decode", "utf8"), ("encode", "utf8")], 4.0),
                 (LARGE, [("decode", "url"), ("encode", "url")], 5.0),
                 (LARGE, [("encode", "binary")], 6.0),
                 (LARGE, [("decode", "binary")], 8.0),
                 ((256,), TEXT_CASES, 2.5), ((256,), MOSTLY_ESCAPED_CASES, 4.0)]


def fail(message):
    bench_json.fail("bench_report", message)


def load_runs(path):
    """Each benchmark's run by name: the median of the repetitions, or the single run."""
    data = bench_json.read_json("bench_report", path)
    runs = {}
    for run in data["benchmarks"]:
        if run["run_type"] == "iteration" or run.get("aggregate_name") == "median":
            runs[run["run_name"]] = run
    return data["context"], runs


def throughput(runs, method, kind, implementation, size):
    """Bytes per second, or None when that implementation was not built."""
    run = runs.get(f"{method}/{kind}/{implementation}/{size}")
    return run["bytes_per_second"] if run else None


def nanoseconds(run):
    scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[run["time_unit"]]
    return run["real_time"] * scale


def over_floor(runs, method, kind, implementation, size):
    """The implementation's time over the floor's on the same argument, or None."""
    rate = throughput(runs, method, kind, implementation, size)
    floor = throughput(runs, method, kind, "floor", size)
    return None if rate is None or floor is None else floor / rate


def megabytes(rate):
    return "–" if rate is None else f"{rate / 1e6:,.0f}"


def target_row(runs, method, kind):
    """One row of the targets table and whether it holds."""
    rate = {name: throughput(runs, method, kind, name, TARGET_SIZE) for name in IMPLEMENTATIONS}
    if rate["codec"] is None or rate["reference"] is None:
        fail(f"no 64 KB run of {method}/{kind} for the codec and the reference")
    peers = [name for name in PEERS if rate[name] is not None]
    fastest = max(peers, key=lambda name: rate[name])
    over_reference = rate["codec"] / rate["reference"]
    over_peer = rate["codec"] / rate[fastest]
    need_reference, need_peer = (4.0, 3.0) if (method, kind) in COPY_CASES else (1.0, 1.5)
    holds = over_reference >= need_reference and over_peer >= need_peer
    row = (f"| {method} {kind} | {megabytes(rate['codec'])} | {megabytes(rate['reference'])} | "
           f"{fastest} {megabytes(rate[fastest])} | {over_reference:.2f} (≥ {need_reference:g}) | "
           f"{over_peer:.2f} (≥ {need_peer:g}) | {'pass' if holds else 'MISS'} |")
    return row, holds


def call_cost_row(runs, method, kind):
    """Time per call of the codec and the reference at 16 B, and whether the codec is no dearer."""
    codec = runs.get(f"{method}/{kind}/codec/16")
    reference = runs.get(f"{method}/{kind}/reference/16")
    if codec is None or reference is None:
        fail(f"no 16 B run of {method}/{kind} for the codec and the reference")
    ratio = nanoseconds(codec) / nanoseconds(reference)
    holds = ratio <= 1.0
    row = (f"| {method} {kind} | {nanoseconds(codec):.0f} | {nanoseconds(reference):.0f} | "
           f"{ratio:.2f} (≤ 1) | {'pass' if holds else 'MISS'} |")
    return row, holds


def floor_rows(runs):
    """The rows of the floor targets table and the count of targets missed."""
    rows, missed = [], 0
    for sizes, cases, limit in FLOOR_TARGETS:
        for method, kind in cases:
            for size in sizes:
                ratio = over_floor(runs, method, kind, "codec", size)
                if ratio is None:
                    fail(f"no {size} B run of {method}/{kind} for the codec and the floor")
                holds = ratio <= limit
                rows.append(f"| {method} {kind} | {size} | {ratio:.2f} (≤ {limit:g}) | "
                            f"{'pass' if holds else 'MISS'} |")
                missed += not holds
    return rows, missed


def targets_section(runs):
    """The targets tables of one preset and the count of targets missed."""
    lines = ["Throughput on 64 KB arguments, MB/s (10⁶ bytes per second), and the ratios:", "",
             "| Case | codec | reference | fastest peer | × reference | × fastest peer | |",
             "|---|---:|---:|---|---:|---:|---|"]
    missed = 0
    for method, kind in CASES:
        row, holds = target_row(runs, method, kind)
        lines.append(row)
        missed += not holds
    lines += ["", "Time per call on 16-byte arguments, ns (the frame's heap calls included):", "",
              "| Case | codec | reference | codec ÷ reference | |", "|---|---:|---:|---:|---|"]
    for method, kind in CASES:
        row, holds = call_cost_row(runs, method, kind)
        lines.append(row)
        missed += not holds
    lines += ["", "The codec's time over the floor's:", "",
              "| Case | size | codec ÷ floor | |", "|---|---:|---:|---|"]
    rows, floor_missed = floor_rows(runs)
    return lines + rows, missed + floor_missed


def throughput_section(runs):
    header = " | ".join(IMPLEMENTATIONS)
    lines = ["Throughput at every size, MB/s:", "", f"| Case | size | {header} |",
             "|---|---:|" + "---:|" * len(IMPLEMENTATIONS)]
    for method, kind in CASES:
        for size in SIZES:
            cells = " | ".join(megabytes(throughput(runs, method, kind, name, size))
                               for name in IMPLEMENTATIONS)
            lines.append(f"| {method} {kind} | {size} | {cells} |")
    return lines


def ratio(value):
    return "–" if value is None else f"{value:.2f}"


def floor_section(runs):
    """Every implementation's time over the floor's, at every size."""
    names = [name for name in IMPLEMENTATIONS if name != "floor"]
    lines = ["Time over the floor's at every size (1 is the floor; less than 1 for memcpy, which "
             "makes no heap calls):", "", f"| Case | size | {' | '.join(names)} |",
             "|---|---:|" + "---:|" * len(names)]
    for method, kind in CASES:
        for size in SIZES:
            cells = " | ".join(ratio(over_floor(runs, method, kind, name, size)) for name in names)
            lines.append(f"| {method} {kind} | {size} | {cells} |")
    return lines


def whole_call_section(runs):
    lines = ["Whole calls through the host emulator (host strings in and out), ns per call:", "",
             "| Call | 16 B | 256 B |", "|---|---:|---:|"]
    for method in ("encode", "decode"):
        for kind in ("plain", "url"):
            cells = []
            for size in (16, 256):
                run = runs.get(f"call/{method}/{kind}/{size}")
                cells.append("–" if run is None else f"{nanoseconds(run):.0f}")
            lines.append(f"| {method} {kind} | {' | '.join(cells)} |")
    return lines


def context_line(context):
    return (f"Run of {context['date']} on {cpu_model()}, {context['num_cpus']} cores at "
            f"{context['mhz_per_cpu']} MHz, load average {context['load_avg'][0]:.2f}.")


def cpu_model():
    try:
        with open("/proc/cpuinfo", encoding="utf-8") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "an unnamed processor"


def chart_data(runs):
    """One block per case: a header row, then one row per size with each implementation's MB/s;
    then a block of the codec's time over the floor's, one column per case."""
    rows = []
    for method, kind in CASES:
        rows.append("size " + " ".join(IMPLEMENTATIONS))
        for size in SIZES:
            rates = [throughput(runs, method, kind, name, size) for name in IMPLEMENTATIONS]
            rows.append(f"{size} " + " ".join("NaN" if r is None else f"{r / 1e6:.3f}"
                                              for r in rates))
        rows += ["", ""]
    rows.append("size " + " ".join(f"{method}/{kind}" for method, kind in CASES))
    for size in SIZES:
        ratios = [over_floor(runs, method, kind, "codec", size) for method, kind in CASES]
        rows.append(f"{size} " + " ".join("NaN" if r is None else f"{r:.3f}" for r in ratios))
    return "\n".join(rows) + "\n"


def chart_line(preset):
    """The last line of a preset's section: its chart."""
    return f"![Throughput against argument size, {preset}](performance-{preset}.png)"


def preset_section(preset, path):
    """The section of one preset as text, its chart data and the count of targets missed."""
    context, runs = load_runs(path)
    targets, missed = targets_section(runs)
    lines = [f"### {preset}", "", context_line(context), ""] + targets + [""]
    lines += throughput_section(runs) + [""] + floor_section(runs) + [""]
    lines += whole_call_section(runs) + [""]
    lines += [chart_line(preset)]
    return "\n".join(lines) + "\n", chart_data(runs), missed


def read_results(doc):
    """The text of doc around the results and the sections between the markers by preset, each
    from its heading to its chart line as it stands."""
    try:
        with open(doc, encoding="utf-8") as f:
            text = f.read()
    except OSError as error:
        fail(f"cannot read {doc}: {error}")
    if text.count(START) != 1 or text.count(END) != 1 or text.index(START) > text.index(END):
        fail(f"{doc} lacks the markers {START} and {END}, once each and in that order")
    before, rest = text.split(START, 1)
    results, after = rest.split(END, 1)
    headings = list(re.finditer(r"^### (.*)$", results, re.MULTILINE))
    lead = results[:headings[0].start()] if headings else results
    if lead.strip():
        fail(f"{doc} has text between {START} and the first preset's heading")
    sections = {}
    for i, heading in enumerate(headings):
        preset = heading.group(1)
        end = headings[i + 1].start() if i + 1 < len(headings) else len(results)
        section = results[heading.start():end].rstrip()
        if preset not in PRESETS:
            fail(f"{doc} has a results section '### {preset}', and the presets are "
                 f"{names(PRESETS)}")
        if preset in sections:
            fail(f"{doc} has two results sections of {preset}")
        if not section.endswith("\n" + chart_line(preset)):
            fail(f"the {preset} section of {doc} is not whole: it does not end with its chart, "
                 f"{chart_line(preset)}")
        sections[preset] = section + "\n"
    return before, sections, after


def write(path, text):
    try:
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
    except OSError as error:
        fail(f"cannot write {path}: {error}")


def names(presets):
    return " and ".join(presets) if presets else "none"


def main(argv):
    check = bool(argv) and argv[0] == "--check"
    args = argv[1:] if check else argv
    usage = "usage: bench_report.py [--check] DOC OUTDIR PRESET=JSON..."
    if len(args) < 3 or args[0].startswith("-") or any("=" not in a for a in args[2:]):
        fail(usage)
    doc, outdir, pairs = args[0], args[1], {}
    for preset, path in (a.split("=", 1) for a in args[2:]):
        if preset not in PRESETS:
            fail(f"no preset named '{preset}'; the presets are {names(PRESETS)}")
        if preset in pairs:
            fail(f"{preset} is given twice")
        pairs[preset] = path
    # Everything is read and made before anything is written, so that a fault leaves all as it was.
    before, sections, after = read_results(doc)
    earlier = set(sections)
    charts, missed = {}, 0
    for preset, path in pairs.items():
        sections[preset], charts[preset], preset_missed = preset_section(preset, path)
        missed += preset_missed
    for preset, data in charts.items():
        write(f"{outdir}/chart-{preset}.dat", data)
    results = "\n".join(sections[preset] for preset in PRESETS if preset in sections)
    write(doc, before + START + "\n" + results + END + after)
    given = [preset for preset in PRESETS if preset in pairs]
    kept = [preset for preset in PRESETS if preset in earlier and preset not in pairs]
    replaced = [preset if preset in earlier else f"{preset} (new)" for preset in given]
    done = f"bench_report: replaced {names(replaced)}, kept {names(kept)}"
    if check:
        judged = f"; {missed} target(s) missed in {names(given)}"
        if kept:
            judged += f", {names(kept)} not judged"
        print(done + judged)
    else:
        print(done + "; this run does not judge targets")
    return 1 if check and missed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
