#!/usr/bin/env python3
"""Checks that scripts/bench.sh refuses bad arguments with one message, its usage and status 2
before it installs or builds anything, and that it takes good ones on to the install step.
Usage: bench_arguments_test.py BENCH
"""
import os
import subprocess
import sys
import tempfile
import unittest

BENCH = None
# The commands that bench.sh runs to install, build, run and draw: each stand-in notes its call
# and fails, so that no run gets past its first step.
STAND_INS = ["apt-get", "cmake", "dpkg", "dpkg-query", "gnuplot", "ninja", "python3", "sudo",
             "taskset"]


class BenchArguments(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        self.calls = os.path.join(self.folder.name, "calls")
        for name in STAND_INS:
            path = os.path.join(self.folder.name, name)
            with open(path, "w", encoding="utf-8") as f:
                f.write(f'#!/bin/sh\necho "{name} $*" >>"{self.calls}"\nexit 1\n')
            os.chmod(path, 0o755)

    def bench(self, *arguments):
        """Runs bench.sh with the stand-ins first on PATH; returns its status, output, errors
        and the commands it called."""
        if os.path.exists(self.calls):
            os.remove(self.calls)
        env = dict(os.environ, PATH=self.folder.name + os.pathsep + os.environ["PATH"])
        done = subprocess.run([BENCH, *arguments], capture_output=True, text=True, timeout=20,
                              env=env, stdin=subprocess.DEVNULL, check=False)
        calls = ""
        if os.path.exists(self.calls):
            with open(self.calls, encoding="utf-8") as f:
                calls = f.read()
        return done.returncode, done.stdout, done.stderr, calls

    def test_refuses_bad_arguments_before_it_installs_or_builds_anything(self):
        #        arguments                          message
        cases = [(["--preset"],                     "--preset takes native or linux32"),
                 (["--smoke", "--preset"],          "--preset takes native or linux32"),
                 (["--preset", "win32"],            "no preset named 'win32'"),
                 (["--preset", "linux32-bench"],    "no preset named 'linux32-bench'"),
                 (["--preset", ""],                 "no preset named ''"),
                 (["--preset", "native", "--preset", "--smoke"], "no preset named '--smoke'"),
                 (["--preset=native"],              "unknown option '--preset=native'"),
                 (["--fast"],                       "unknown option '--fast'"),
                 (["smoke"],                        "unknown option 'smoke'"),
                 (["--smoke", "--compare"],         "--compare comes first")]
        for arguments, message in cases:
            with self.subTest(arguments):
                status, out, err, calls = self.bench(*arguments)
                self.assertEqual(status, 2, err)
                self.assertEqual(out, "")
                lines = err.splitlines()
                self.assertTrue(lines[0].startswith("bench: " + message), err)
                self.assertTrue(lines[1].startswith("usage: scripts/bench.sh [--smoke] "), err)
                self.assertEqual(calls, "")

    def test_takes_good_arguments_on_to_the_install_step(self):
        for arguments in (["--smoke", "--preset", "native"], ["--preset", "linux32", "--smoke"],
                          ["--smoke", "--preset", "native", "--preset", "linux32"],
                          ["--smoke", "--preset", "native", "--preset", "native"]):
            with self.subTest(arguments):
                status, _, err, calls = self.bench(*arguments)
                self.assertNotIn(status, (0, 2), err)
                self.assertNotIn("usage:", err)
                self.assertNotEqual(calls, "", err)


if __name__ == "__main__":
    BENCH = sys.argv.pop(1)
    unittest.main()
