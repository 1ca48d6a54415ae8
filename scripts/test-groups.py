#!/usr/bin/env python3
"""Runs a test program's gtest tests a few to a ctest test, and sums up a run.

  test-groups.py list PROG OUT [--size N] [--timeout S] [--per-test S]
                      [--prefix P] [--labels L...] [--workdir D] [--costs F]
      Lists PROG's tests and writes OUT, a ctest include file: one add_test
      per group of up to N tests (ZVX_TEST_GROUP_SIZE, default 8) of one
      suite, named after the suite (Suite, Suite#2, ...). Its first line is
      "# tests T", T being the tests the file runs. A test named in F
      ("Suite.Name SECONDS" lines) runs in a group of its own, whose ctest
      COST is those seconds.

  test-groups.py summary BUILD_DIR
      After a ctest run in BUILD_DIR prints "TESTS FAILED RUNS_PASSED RUNS":
      the gtest tests of the groups' files plus the ctest tests that are not
      groups, the failed ones among them, and the ctest runs.

Each test program starts once per group rather than once per test: a
sanitized program spends about half a second starting and leak-scanning at
exit, and the suites hold thousands of tests.
"""

import argparse
import glob
import os
import re
import subprocess
import sys


def list_tests(prog):
    """The enabled tests of PROG as (suite, name) pairs, in the program's order."""
    out = subprocess.run([prog, "--gtest_list_tests"], check=True, capture_output=True, text=True,
                         timeout=120).stdout
    return parse_list(out)


def parse_list(text):
    """Parses --gtest_list_tests output.

    Suites start in column 0 and end with "."; tests are indented, and a
    parametrised or typed one carries a "  # GetParam() = ..." or
    "  # TypeParam = ..." comment after its name.
    """
    tests = []
    suite = None
    for line in text.splitlines():
        if not line.strip():
            continue
        if not line[0].isspace():
            head = line.split("#", 1)[0].strip()
            suite = head[:-1] if head.endswith(".") else None
            continue
        if suite is None:
            continue  # the program's own chatter before the list
        name = line.split("#", 1)[0].strip()
        if not name or name.startswith("DISABLED_") or suite.split("/")[-1].startswith("DISABLED_"):
            continue  # never run: gtest leaves disabled tests out of a filter's match
        tests.append((suite, name))
    return tests


def groups(tests, size, costs=None):
    """Up to SIZE tests of one suite per group, named Suite, Suite#2, ...

    A test with a cost (COSTS maps "Suite.Name" to seconds) is a group of its
    own: two long tests of one suite run side by side, and none makes the
    short ones wait.
    """
    costs = costs or {}
    out = []
    by_suite = {}
    for suite, name in tests:
        by_suite.setdefault(suite, []).append(name)
    for suite, names in by_suite.items():
        chunks = [[n] for n in names if "%s.%s" % (suite, n) in costs]
        rest = [n for n in names if "%s.%s" % (suite, n) not in costs]
        chunks += [rest[i:i + size] for i in range(0, len(rest), size)]
        for i, chunk in enumerate(chunks):
            label = suite if i == 0 else "%s#%d" % (suite, i + 1)
            out.append((label, suite, chunk))
    return out


def read_costs(path):
    """The "Suite.Name SECONDS" lines of PATH as a dict; "#" starts a comment."""
    costs = {}
    if not path:
        return costs
    with open(path) as f:
        for n, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            fields = line.split()
            try:
                if len(fields) != 2:
                    raise ValueError
                costs[fields[0]] = float(fields[1])
            except ValueError:
                sys.exit("test-groups.py: %s:%d: want \"Suite.Name SECONDS\", got %r" % (path, n, line))
    return costs


def bracket(s):
    """A CMake bracket argument that holds S as it is."""
    eq = "="
    while "]" + eq + "]" in s:
        eq += "="
    return "[" + eq + "[" + s + "]" + eq + "]"


def write_include(path, prog, tests, size, timeout, per_test, prefix, labels, workdir, costs=None):
    costs = costs or {}
    lines = ["# tests %d" % len(tests)]
    for label, suite, names in groups(tests, size, costs):
        name = prefix + label
        filt = ":".join("%s.%s" % (suite, n) for n in names)
        lines.append("add_test(%s %s %s)" % (bracket(name), bracket(prog), bracket("--gtest_filter=" + filt)))
        props = ["WORKING_DIRECTORY", bracket(workdir), "TIMEOUT", str(timeout + per_test * (len(names) - 1))]
        if labels:
            props += ["LABELS", bracket(";".join(labels))]
        # ctest starts the costliest tests first; a fresh build has no times
        # of its own to go by, and a long test started last runs alone.
        cost = sum(costs.get("%s.%s" % (suite, n), 0) for n in names)
        if cost:
            props += ["COST", "%g" % cost]
        lines.append("set_tests_properties(%s PROPERTIES %s)" % (bracket(name), " ".join(props)))
    tmp = path + ".tmp"
    with open(tmp, "w") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(tmp, path)


def cmd_list(args):
    size = args.size or int(os.environ.get("ZVX_TEST_GROUP_SIZE", "8") or 8)
    if size < 1:
        sys.exit("test-groups.py: the group size must be at least 1")
    try:
        tests = list_tests(args.prog)
    except (subprocess.CalledProcessError, subprocess.TimeoutExpired) as e:
        out = getattr(e, "stderr", "") or ""
        sys.exit("test-groups.py: %s --gtest_list_tests failed: %s\n%s" % (args.prog, e, out))
    write_include(args.out, os.path.abspath(args.prog), tests, size, args.timeout, args.per_test, args.prefix,
                  args.labels, args.workdir or os.getcwd(), read_costs(args.costs))


# ctest's LastTest.log: each run's output between its "N/M Testing: NAME"
# line and its end-time line, with "Test Passed." or "Test Failed." before it.
RUN_START = re.compile(r"^\d+/\d+ Testing: (.+)$")
RUN_END = re.compile(r'^"(.+)" end time: ')
FAILED_TEST = re.compile(r"^\[  FAILED  \] ([^ ,]+\.[^ ,]+)")


def run_results(log_text):
    """(name, passed, failed gtest names) per ctest run of the log."""
    runs = []
    name, failed, passed = None, set(), False
    for line in log_text.splitlines():
        m = RUN_START.match(line)
        if m:
            name, failed, passed = m.group(1), set(), False
            continue
        if name is None:
            continue
        m = FAILED_TEST.match(line)
        if m:
            failed.add(m.group(1))
        elif line.startswith("Test Passed."):
            passed = True
        elif RUN_END.match(line):
            runs.append((name, passed, failed))
            name = None
    return runs


def cmd_summary(args):
    grouped = 0  # gtest tests in the groups' files
    group_names = set()
    for path in glob.glob(os.path.join(args.build, "**", "*_groups.cmake"), recursive=True):
        with open(path) as f:
            first = f.readline()
            m = re.match(r"# tests (\d+)", first)
            if m:
                grouped += int(m.group(1))
            for line in f:
                m = re.match(r"add_test\(\[(=+)\[(.*?)\]\1\]", line)
                if m:
                    group_names.add(m.group(2))
    log = os.path.join(args.build, "Testing", "Temporary", "LastTest.log")
    try:
        with open(log, errors="replace") as f:
            runs = run_results(f.read())
    except FileNotFoundError:
        runs = []
    others = sum(1 for name, _, _ in runs if name not in group_names)
    failed_names = set()
    failed = 0
    for name, passed, names in runs:
        if passed:
            continue
        if names:
            failed_names |= names
        else:
            failed += 1  # a crash, a time-out or a test that is not gtest's: the run counts as one
    failed += len(failed_names)
    runs_passed = sum(1 for _, passed, _ in runs if passed)
    print(grouped + others, failed, runs_passed, len(runs))


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = p.add_subparsers(dest="cmd", required=True)
    lp = sub.add_parser("list")
    lp.add_argument("prog")
    lp.add_argument("out")
    lp.add_argument("--size", type=int, default=0)
    lp.add_argument("--timeout", type=int, default=900, help="seconds for a group of one test")
    lp.add_argument("--per-test", type=int, default=120, help="seconds more for each further test")
    lp.add_argument("--prefix", default="")
    lp.add_argument("--labels", nargs="*", default=[])
    lp.add_argument("--workdir", default="")
    lp.add_argument("--costs", default="", help="file of the long tests' seconds")
    sp = sub.add_parser("summary")
    sp.add_argument("build")
    args = p.parse_args()
    if args.cmd == "list":
        cmd_list(args)
    else:
        cmd_summary(args)


if __name__ == "__main__":
    main()
