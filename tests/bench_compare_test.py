#!/usr/bin/env python3
"""Checks bench_compare.py, the report of scripts/bench.sh --compare, on small fixtures of
codec_compare's output: which cases it flags, its last line, its exit status and its refusals.
Usage: bench_compare_test.py SCRIPT
"""
import json
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = None
ROUNDS = 4


def benchmarks(times):
    """codec_compare's runs for {case: {build: ns}}, the same time in every round."""
    return [{"name": f"{case}/{build}/{round_}", "cpu_time": ns, "time_unit": "ns"}
            for case, builds in times.items() for build, ns in builds.items()
            for round_ in range(1, ROUNDS + 1)]


class BenchCompare(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def fixture(self, name, document):
        path = os.path.join(self.folder.name, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(document if isinstance(document, str) else json.dumps(document))
        return path

    def compare(self, *presets):
        """Runs the report over {preset: document}s; returns its status, output and errors."""
        arguments = [f"{preset}={self.fixture(preset + '.json', document)}"
                     for preset, document in presets]
        done = subprocess.run([sys.executable, SCRIPT, *arguments], capture_output=True,
                              text=True, timeout=20, check=False)
        return done.returncode, done.stdout, done.stderr

    def test_flags_a_case_more_than_five_percent_slower_than_the_fastest_revision(self):
        #        what                        new    parent baseline  flagged against
        cases = [("within 5 %",               104.9, 100,   101,      None),
                 ("exactly 5 % slower",       105,   100,   100,      None),
                 ("just over 5 %",            105.1, 100,   100.5,    "parent1"),
                 ("the fastest a baseline",   101,   100,   96,       "basel01"),
                 ("new faster than both",     90,    100,   95,       None)]
        for what, new, parent, baseline, against in cases:
            with self.subTest(what):
                times = {"decode/plain/4096": {"new": new, "parent1": parent, "basel01": baseline}}
                status, out, _ = self.compare(("native", {"benchmarks": benchmarks(times)}))
                last = out.strip().splitlines()[-1]
                if against is None:
                    self.assertEqual(status, 0, out)
                    self.assertTrue(last.startswith("bench_compare: no case flagged"), last)
                else:
                    self.assertEqual(status, 1, out)
                    ratio = new / min(parent, baseline)
                    self.assertIn(f"native decode/plain/4096 ({ratio:.3f} × {against})", last)
                    self.assertIn(f"{against} **flagged** |", out)

    def test_last_line_names_each_flagged_case_with_its_preset(self):
        calm = {"encode/url/16": {"new": 100, "abc1234": 100},
                "decode/binary/65536": {"new": 100, "abc1234": 99}}
        drifted = {"encode/url/16": {"new": 100, "abc1234": 100},
                   "decode/binary/65536": {"new": 110, "abc1234": 100}}
        status, out, _ = self.compare(("native", {"benchmarks": benchmarks(calm)}),
                                      ("linux32", {"benchmarks": benchmarks(drifted)}))
        self.assertEqual(status, 1, out)
        self.assertEqual(out.strip().splitlines()[-1],
                         "bench_compare: 1 of 4 cases flagged, more than 5% slower than the "
                         "fastest revision: linux32 decode/binary/65536 (1.100 × abc1234)")

    def test_refuses_input_it_cannot_compare_with_one_message(self):
        one_case = benchmarks({"encode/url/16": {"new": 100, "abc1234": 100}})
        new_alone = benchmarks({"decode/url/16": {"new": 100}})
        bad_name = [{"name": "encode/url/16/new", "cpu_time": 1, "time_unit": "ns"}]
        #        what                          document                      message
        cases = [("an empty benchmark list",   {"benchmarks": []},           "holds no benchmark"),
                 ("no benchmark list",         {"context": {}},              "has no list"),
                 ("no revision beside new",    {"benchmarks": new_alone},    "no revision"),
                 ("a name of another program", {"benchmarks": bad_name},     "not a run of"),
                 ("a case without a revision", {"benchmarks": one_case + new_alone}, "lacks a run"),
                 ("text that is not JSON",     "{",                          "cannot read")]
        for what, document, message in cases:
            with self.subTest(what):
                status, out, err = self.compare(("native", document))
                self.assertEqual(status, 2, err)
                self.assertEqual(out, "")
                self.assertEqual(len(err.splitlines()), 1, err)
                self.assertIn(message, err)

    def test_refuses_arguments_that_name_no_preset_and_file(self):
        for arguments in ([], ["native.json"], ["=native.json"]):
            with self.subTest(arguments):
                done = subprocess.run([sys.executable, SCRIPT, *arguments], capture_output=True,
                                      text=True, timeout=20, check=False)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertTrue(done.stderr.startswith("bench_compare: "), done.stderr)


if __name__ == "__main__":
    SCRIPT = sys.argv.pop(1)
    unittest.main()
