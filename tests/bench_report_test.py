#!/usr/bin/env python3
"""Checks bench_report.py, the report of scripts/bench.sh, on a small document and tiny runs of
url_bench: which presets' sections it replaces, keeps and adds, what --check judges, and its
refusals.
Usage: bench_report_test.py SCRIPT
"""
import importlib
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

SCRIPT = None
REPORT = None
START = "<!-- bench-results:start -->"
END = "<!-- bench-results:end -->"
BEFORE = "# Performance\n\nText before the results.\n\n"
AFTER = "\n\nText after the results.\n"
DATE = "2027-01-02T03:04:05+00:00"


def runs(codec_rate):
    """url_bench's JSON with the codec at codec_rate bytes per second in every case and size, the
    reference and curl at 1 GB/s and the floor at 8 GB/s, a 16-byte call in 50 ns against the
    reference's 100: at 4 GB/s every target holds, at 0.5 GB/s the throughput ones miss."""
    rates = {"codec": codec_rate, "reference": 1e9, "curl": 1e9, "floor": 8e9}
    times = {"codec": 50, "reference": 100, "curl": 100, "floor": 10}
    benchmarks = [{"run_name": f"{method}/{kind}/{name}/{size}", "run_type": "iteration",
                   "bytes_per_second": rate, "real_time": times[name], "time_unit": "ns"}
                  for method, kind in REPORT.CASES for name, rate in rates.items()
                  for size in (16, 256, 4096, 65536)]
    context = {"date": DATE, "num_cpus": 2, "mhz_per_cpu": 3000, "load_avg": [0.5, 0.4, 0.3]}
    return {"context": context, "benchmarks": benchmarks}


def old_section(preset, body="| encode url | 123 | pass |"):
    """A section of an earlier run, as the report writes one: its heading, tables, its chart."""
    return (f"### {preset}\n\nRun of an earlier day.\n\n| Case | codec | |\n|---|---:|---|\n"
            f"{body}\n\n![Throughput against argument size, {preset}](performance-{preset}.png)\n")


def document(*sections):
    return BEFORE + START + "\n" + "\n".join(sections) + END + AFTER


def sections_of(text):
    """The headings of the results of text in order, and each section from its heading to its
    chart line."""
    results = text.split(START, 1)[1].split(END, 1)[0]
    parts = re.split(r"\n(?=### )", results.lstrip("\n"))
    sections = {part.split("\n", 1)[0][4:]: part.rstrip("\n") + "\n" for part in parts if part}
    return list(sections), sections


class BenchReport(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        self.doc = os.path.join(self.folder.name, "performance.md")
        self.json = {}

    def fixture(self, name, content):
        path = os.path.join(self.folder.name, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(content if isinstance(content, str) else json.dumps(content))
        return path

    def report(self, doc, *presets, check=False, codec_rate=4e9, extra=()):
        """Runs the report over doc with runs of each preset; returns its status, output, errors
        and the document it left."""
        self.fixture("performance.md", doc)
        arguments = [f"{preset}={self.fixture(preset + '.json', runs(codec_rate))}"
                     for preset in presets]
        done = subprocess.run([sys.executable, SCRIPT, *(["--check"] if check else []),
                               *extra, self.doc, self.folder.name, *arguments],
                              capture_output=True, text=True, timeout=20, check=False)
        with open(self.doc, encoding="utf-8") as f:
            return done.returncode, done.stdout, done.stderr, f.read()

    def charts(self):
        return sorted(name for name in os.listdir(self.folder.name) if name.startswith("chart-"))

    def test_replaces_the_presets_given_and_keeps_the_others_byte_for_byte(self):
        odd = old_section("linux32", "| decode url | 77 | MISS |\n\nA note left by hand.")
        #        what                   in the document                     given
        cases = [("native of both",     [old_section("native"), odd],       ["native"]),
                 ("linux32 of both",    [old_section("native"), odd],       ["linux32"]),
                 ("both of both",       [old_section("native"), odd],       ["native", "linux32"]),
                 ("linux32 given first", [old_section("native"), odd],      ["linux32", "native"])]
        for what, before, given in cases:
            with self.subTest(what):
                for chart in self.charts():
                    os.remove(os.path.join(self.folder.name, chart))
                status, out, err, after = self.report(document(*before), *given)
                self.assertEqual(status, 0, err)
                self.assertTrue(after.startswith(BEFORE + START + "\n### native\n"), after)
                self.assertTrue(after.endswith(".png)\n" + END + AFTER), after)
                order, sections = sections_of(after)
                self.assertEqual(order, ["native", "linux32"])
                old = dict(zip(["native", "linux32"], before))
                kept = [preset for preset in order if preset not in given]
                for preset in order:
                    if preset in kept:
                        self.assertEqual(sections[preset], old[preset])
                    else:
                        self.assertIn(f"### {preset}\n\nRun of {DATE} on ", sections[preset])
                        self.assertNotIn("earlier day", sections[preset])
                self.assertEqual(self.charts(), sorted(f"chart-{p}.dat" for p in given))
                replaced = " and ".join(p for p in order if p in given)
                self.assertEqual(out, f"bench_report: replaced {replaced}, kept "
                                      f"{' and '.join(kept) or 'none'}; this run does not "
                                      "judge targets\n")

    def test_adds_a_missing_section_in_the_order_native_then_linux32(self):
        #        what                        in the document           given        last line
        cases = [("native before linux32",   ["linux32"],              ["native"],
                  "replaced native (new), kept linux32"),
                 ("linux32 after native",    ["native"],               ["linux32"],
                  "replaced linux32 (new), kept native"),
                 ("native into no results",  [],                       ["native"],
                  "replaced native (new), kept none"),
                 ("both into no results",    [],                       ["linux32", "native"],
                  "replaced native (new) and linux32 (new), kept none")]
        for what, present, given, line in cases:
            with self.subTest(what):
                status, out, err, after = self.report(
                    document(*(old_section(p) for p in present)), *given)
                self.assertEqual(status, 0, err)
                order, sections = sections_of(after)
                self.assertEqual(order, [p for p in ["native", "linux32"]
                                         if p in present or p in given])
                for preset in present:
                    self.assertEqual(sections[preset], old_section(preset))
                self.assertTrue(after.startswith(BEFORE + START + "\n###"), after)
                self.assertTrue(after.endswith(".png)\n" + END + AFTER), after)
                self.assertEqual(out, f"bench_report: {line}; this run does not judge targets\n")

    def test_check_judges_only_the_presets_given_and_says_so(self):
        missed = old_section("linux32", "| encode url | 1 | MISS |")
        #        what                      codec B/s  given                 status  verdict
        cases = [("native holds",          4e9,       ["native"],           0,
                  "0 target(s) missed in native, linux32 not judged"),
                 ("native misses",         0.5e9,     ["native"],           1,
                  "32 target(s) missed in native, linux32 not judged"),
                 ("both judged",           4e9,       ["native", "linux32"], 0,
                  "0 target(s) missed in native and linux32")]
        for what, rate, given, expected, verdict in cases:
            with self.subTest(what):
                status, out, err, _ = self.report(document(old_section("native"), missed),
                                                  *given, check=True, codec_rate=rate)
                self.assertEqual(status, expected, err)
                self.assertTrue(out.endswith(f"; {verdict}\n"), out)
                self.assertTrue(out.startswith("bench_report: replaced "), out)

    def test_refuses_what_it_cannot_report_with_one_message_and_changes_nothing(self):
        native, linux32 = old_section("native"), old_section("linux32")
        whole = document(native, linux32)
        cut = document(native, linux32.rsplit("![", 1)[0])
        stray = BEFORE + START + "\nstray\n" + native + END + AFTER
        #        what                             document    given        message
        cases = [("an unknown preset",            whole,      ["win32"],   "no preset named 'win32'"),
                 ("the preset's build name",      whole,      ["linux32-bench"],
                  "no preset named 'linux32-bench'"),
                 ("a preset given twice",         whole,      ["native", "native"], "given twice"),
                 ("a kept section cut short",     cut,        ["native"],  "linux32 section .* not whole"),
                 ("a section of no preset",       document(native, old_section("win32")),
                  ["native"], "section '### win32'"),
                 ("two sections of one preset",   document(linux32, linux32),
                  ["native"], "two results sections of linux32"),
                 ("text before the first section", stray,     ["native"],  "text between"),
                 ("no markers",                   BEFORE + native + AFTER, ["native"], "lacks the markers"),
                 ("the end marker first",         BEFORE + END + "\n" + START + "\n", ["native"],
                  "lacks the markers")]
        for what, doc, given, message in cases:
            with self.subTest(what):
                status, out, err, after = self.report(doc, *given)
                self.assertEqual(status, 2, err)
                self.assertEqual(out, "")
                self.assertEqual(len(err.splitlines()), 1, err)
                self.assertRegex(err, "^bench_report: .*" + message)
                self.assertEqual(after, doc)
                self.assertEqual(self.charts(), [])

    def test_refuses_runs_it_cannot_read_and_changes_nothing(self):
        doc = document(old_section("native"), old_section("linux32"))
        self.fixture("performance.md", doc)
        good = self.fixture("native.json", runs(4e9))
        #        what                         arguments after DOC and OUTDIR       message
        cases = [("text that is not JSON",    ["linux32=" + self.fixture("bad.json", "{")],
                  "cannot read"),
                 ("one good and one missing", [f"native={good}", "linux32=/nonexistent.json"],
                  "cannot read /nonexistent.json")]
        for what, arguments, message in cases:
            with self.subTest(what):
                done = subprocess.run([sys.executable, SCRIPT, self.doc, self.folder.name,
                                       *arguments], capture_output=True, text=True,
                                      timeout=20, check=False)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertEqual(len(done.stderr.splitlines()), 1, done.stderr)
                self.assertIn(message, done.stderr)
                with open(self.doc, encoding="utf-8") as f:
                    self.assertEqual(f.read(), doc)
                self.assertEqual(self.charts(), [])

    def test_refuses_arguments_that_name_no_document_folder_and_preset(self):
        doc = self.fixture("performance.md", document(old_section("native")))
        for arguments in ([], [doc, self.folder.name], [doc, self.folder.name, "native.json"],
                          ["--checks", doc, self.folder.name, "native=native.json"],
                          ["/nonexistent.md", self.folder.name,
                           "native=" + self.fixture("native.json", runs(4e9))]):
            with self.subTest(arguments):
                done = subprocess.run([sys.executable, SCRIPT, *arguments], capture_output=True,
                                      text=True, timeout=20, check=False)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertEqual(len(done.stderr.splitlines()), 1, done.stderr)
                self.assertTrue(done.stderr.startswith("bench_report: "), done.stderr)
                self.assertEqual(self.charts(), [])


if __name__ == "__main__":
    SCRIPT = sys.argv.pop(1)
    # The report's own list of cases, so that the runs cover every case it reads; read without
    # leaving compiled files in the source tree.
    sys.dont_write_bytecode = True
    sys.path.insert(0, os.path.dirname(os.path.abspath(SCRIPT)))
    REPORT = importlib.import_module("bench_report")
    unittest.main()
