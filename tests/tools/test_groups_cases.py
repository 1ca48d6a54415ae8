#!/usr/bin/env python3
"""The grouping of gtest tests into ctest tests, and the sum of a run."""

import importlib.util
import os
import re
import subprocess
import sys
import tempfile
import textwrap
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "..", "scripts", "test-groups.py")
spec = importlib.util.spec_from_file_location("test_groups", SCRIPT)
tg = importlib.util.module_from_spec(spec)
spec.loader.exec_module(tg)

def read(path):
    with open(path) as f:
        return f.read()


# What --gtest_list_tests prints for plain, parametrised, typed and disabled
# tests, after a line of the program's own.
LISTING = textwrap.dedent("""\
    Running main() from gtest_main.cc
    Editor.
      OpensAFile
      DISABLED_Slow
      SavesAFile
    Shells/ProcessBufferShellX.
      ALineTypedOnceShowsOnce/bash  # GetParam() = 0x55d0 pointing to "bash"
      ALineTypedOnceShowsOnce/sh  # GetParam() = 0x55d8 pointing to "sh"
    Lists/0.  # TypeParam = int
      Grows
    DISABLED_Broken.
      Anything
    """)


class ParseList(unittest.TestCase):
    def test_names_as_the_filter_takes_them(self):
        self.assertEqual(tg.parse_list(LISTING), [
            ("Editor", "OpensAFile"),
            ("Editor", "SavesAFile"),
            ("Shells/ProcessBufferShellX", "ALineTypedOnceShowsOnce/bash"),
            ("Shells/ProcessBufferShellX", "ALineTypedOnceShowsOnce/sh"),
            ("Lists/0", "Grows"),
        ])


class Groups(unittest.TestCase):
    def test_one_suite_per_group_at_most_size_tests(self):
        tests = [("A", "t%d" % i) for i in range(5)] + [("B", "u")] + [("A", "late")]
        cases = [
            (1, [("A", 1), ("A#2", 1), ("A#3", 1), ("A#4", 1), ("A#5", 1), ("A#6", 1), ("B", 1)]),
            (2, [("A", 2), ("A#2", 2), ("A#3", 2), ("B", 1)]),
            (8, [("A", 6), ("B", 1)]),
        ]
        for size, want in cases:
            with self.subTest(size=size):
                got = tg.groups(tests, size)
                self.assertEqual([(label, len(names)) for label, _, names in got], want)
                self.assertTrue(all(suite == label.split("#")[0] for label, suite, _ in got))
                # Every test exactly once.
                ran = sorted((suite, n) for _, suite, names in got for n in names)
                self.assertEqual(ran, sorted(tests))

    def test_a_test_with_a_cost_runs_alone(self):
        tests = [("A", "t%d" % i) for i in range(5)] + [("B", "u"), ("B", "v")]
        cases = [
            ({}, [("A", ["t0", "t1", "t2"]), ("A#2", ["t3", "t4"]), ("B", ["u", "v"])]),
            ({"A.t1": 90, "A.t3": 300, "C.gone": 5},
             [("A", ["t1"]), ("A#2", ["t3"]), ("A#3", ["t0", "t2", "t4"]), ("B", ["u", "v"])]),
            ({"B.u": 60, "B.v": 70}, [("A", ["t0", "t1", "t2"]), ("A#2", ["t3", "t4"]), ("B", ["u"]), ("B#2", ["v"])]),
        ]
        for costs, want in cases:
            with self.subTest(costs=costs):
                got = tg.groups(tests, 3, costs)
                self.assertEqual([(label, names) for label, _, names in got], want)

    def test_costs_file(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "costs.txt")
            with open(path, "w") as f:
                f.write("# the slow ones\n\nSlow.Test 412  # on two cores\nSeeds/X.Run/3 12.5\n")
            self.assertEqual(tg.read_costs(path), {"Slow.Test": 412.0, "Seeds/X.Run/3": 12.5})
            for bad in ["Slow.Test\n", "Slow.Test ten\n", "Slow.Test 1 2\n"]:
                with self.subTest(bad=bad):
                    with open(path, "w") as f:
                        f.write(bad)
                    with self.assertRaises(SystemExit):
                        tg.read_costs(path)

    def test_bracket_holds_closing_brackets(self):
        for s in ["plain", "a]]b", "x]=]y", ""]:
            with self.subTest(s=s):
                b = tg.bracket(s)
                m = re.fullmatch(r"\[(=*)\[(.*)\]\1\]", b, re.S)
                self.assertIsNotNone(m)
                self.assertEqual(m.group(2), s)


class ListCommand(unittest.TestCase):
    def test_writes_an_include_file_of_groups(self):
        with tempfile.TemporaryDirectory() as d:
            prog = os.path.join(d, "fake_test")
            with open(prog, "w") as f:
                f.write("#!/bin/sh\ncat <<'EOF'\n" + LISTING + "EOF\n")
            os.chmod(prog, 0o755)
            out = os.path.join(d, "fake_groups.cmake")
            env = dict(os.environ, ZVX_TEST_GROUP_SIZE="1")
            subprocess.run([sys.executable, SCRIPT, "list", prog, out, "--timeout", "300", "--per-test", "60",
                            "--prefix", "real.", "--labels", "x", "--workdir", d],
                           check=True, env=env)
            text = read(out)
            lines = text.splitlines()
            self.assertEqual(lines[0], "# tests 5")
            adds = re.findall(r"^add_test\(\[=*\[(.*?)\]=*\] \[=*\[(.*?)\]=*\] \[=*\[--gtest_filter=(.*?)\]=*\]\)$",
                              text, re.M)
            self.assertEqual([(name, filt) for name, _, filt in adds], [
                ("real.Editor", "Editor.OpensAFile"),
                ("real.Editor#2", "Editor.SavesAFile"),
                ("real.Shells/ProcessBufferShellX", "Shells/ProcessBufferShellX.ALineTypedOnceShowsOnce/bash"),
                ("real.Shells/ProcessBufferShellX#2", "Shells/ProcessBufferShellX.ALineTypedOnceShowsOnce/sh"),
                ("real.Lists/0", "Lists/0.Grows"),
            ])
            self.assertTrue(all(p == prog for _, p, _ in adds))
            props = re.findall(r"^set_tests_properties\(.*PROPERTIES (.*)\)$", text, re.M)
            self.assertEqual(len(props), 5)
            for p in props:
                self.assertIn("TIMEOUT 300", p)
                self.assertIn("LABELS [=[x]=]", p)

            # Eight to a group: the further tests add their own time each.
            env["ZVX_TEST_GROUP_SIZE"] = "8"
            subprocess.run([sys.executable, SCRIPT, "list", prog, out, "--timeout", "300", "--per-test", "60"],
                           check=True, env=env)
            text = read(out)
            self.assertEqual(re.findall(r"--gtest_filter=([^\]]*)", text), [
                "Editor.OpensAFile:Editor.SavesAFile",
                "Shells/ProcessBufferShellX.ALineTypedOnceShowsOnce/bash:"
                "Shells/ProcessBufferShellX.ALineTypedOnceShowsOnce/sh",
                "Lists/0.Grows",
            ])
            self.assertEqual(re.findall(r"TIMEOUT (\d+)", text), ["360", "360", "300"])
            self.assertNotIn("COST", text)

            # A test with a cost alone, started by its cost; its group's
            # neighbours carry none.
            costs = os.path.join(d, "costs.txt")
            with open(costs, "w") as f:
                f.write("Editor.SavesAFile 250\n")
            subprocess.run([sys.executable, SCRIPT, "list", prog, out, "--timeout", "300", "--per-test", "60",
                            "--costs", costs], check=True, env=env)
            text = read(out)
            self.assertEqual(re.findall(r"--gtest_filter=([^\]]*)", text), [
                "Editor.SavesAFile",
                "Editor.OpensAFile",
                "Shells/ProcessBufferShellX.ALineTypedOnceShowsOnce/bash:"
                "Shells/ProcessBufferShellX.ALineTypedOnceShowsOnce/sh",
                "Lists/0.Grows",
            ])
            self.assertEqual(re.findall(r"^set_tests_properties\(\[=*\[(.*?)\]=*\] .* COST (\S+)\)$", text, re.M),
                             [("Editor", "250")])

    def test_a_program_that_cannot_list_fails_the_step(self):
        with tempfile.TemporaryDirectory() as d:
            prog = os.path.join(d, "broken")
            with open(prog, "w") as f:
                f.write("#!/bin/sh\necho boom >&2\nexit 3\n")
            os.chmod(prog, 0o755)
            out = os.path.join(d, "broken_groups.cmake")
            r = subprocess.run([sys.executable, SCRIPT, "list", prog, out], capture_output=True, text=True)
            self.assertNotEqual(r.returncode, 0)
            self.assertIn("boom", r.stderr)
            self.assertFalse(os.path.exists(out))


# A ctest log: a group with a failing test, a group that crashed before any
# verdict, a passing group, a passing test that is not gtest's and a failing one.
LAST_TEST_LOG = textwrap.dedent("""\
    Start testing: Dec 14 07:00 UTC
    ----------------------------------------------------------
    1/5 Testing: Editor
    1/5 Test: Editor
    Command: "/b/test_app" "--gtest_filter=Editor.A:Editor.B:Editor.C"
    Output:
    ----------------------------------------------------------
    [ RUN      ] Editor.A
    [       OK ] Editor.A (1 ms)
    [ RUN      ] Editor.B
    [  FAILED  ] Editor.B (2 ms)
    [ RUN      ] Editor.C
    [  FAILED  ] Editor.C, where GetParam() = 3 (1 ms)
    [==========] 3 tests from 1 test suite ran. (4 ms total)
    [  FAILED  ] 2 tests, listed below:
    [  FAILED  ] Editor.B
    [  FAILED  ] Editor.C, where GetParam() = 3
    <end of output>
    Test time =   0.01 sec
    ----------------------------------------------------------
    Test Failed.
    "Editor" end time: Dec 14 07:00 UTC
    "Editor" time elapsed: 00:00:00
    ----------------------------------------------------------

    2/5 Testing: Editor#2
    Output:
    [ RUN      ] Editor.D
    <end of output>
    Test Failed.
    "Editor#2" end time: Dec 14 07:00 UTC
    ----------------------------------------------------------

    3/5 Testing: Lists/0
    Output:
    [  PASSED  ] 1 test.
    <end of output>
    Test Passed.
    "Lists/0" end time: Dec 14 07:00 UTC
    ----------------------------------------------------------

    4/5 Testing: check_layers
    Test Passed.
    "check_layers" end time: Dec 14 07:00 UTC

    5/5 Testing: check_messages
    Test Failed.
    "check_messages" end time: Dec 14 07:00 UTC
    """)


class Summary(unittest.TestCase):
    def test_counts_tests_and_runs(self):
        with tempfile.TemporaryDirectory() as d:
            os.makedirs(os.path.join(d, "Testing", "Temporary"))
            os.makedirs(os.path.join(d, "tests"))
            with open(os.path.join(d, "Testing", "Temporary", "LastTest.log"), "w") as f:
                f.write(LAST_TEST_LOG)
            with open(os.path.join(d, "tests", "test_app_groups.cmake"), "w") as f:
                f.write("# tests 6\n"
                        "add_test([=[Editor]=] [=[/b/test_app]=] [=[--gtest_filter=Editor.A:Editor.B:Editor.C]=])\n"
                        "add_test([=[Editor#2]=] [=[/b/test_app]=] [=[--gtest_filter=Editor.D:Editor.E]=])\n"
                        "add_test([=[Lists/0]=] [=[/b/test_app]=] [=[--gtest_filter=Lists/0.Grows]=])\n")
            out = subprocess.run([sys.executable, SCRIPT, "summary", d], check=True, capture_output=True,
                                 text=True).stdout.split()
            # 6 gtest tests + 2 others; failed: Editor.B, Editor.C, the crashed
            # Editor#2 and check_messages; runs: 2 of 5 passed.
            self.assertEqual(out, ["8", "4", "2", "5"])

    def test_no_log_no_runs(self):
        with tempfile.TemporaryDirectory() as d:
            out = subprocess.run([sys.executable, SCRIPT, "summary", d], check=True, capture_output=True,
                                 text=True).stdout.split()
            self.assertEqual(out, ["0", "0", "0", "0"])


if __name__ == "__main__":
    unittest.main()
