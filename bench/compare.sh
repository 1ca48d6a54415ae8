#!/usr/bin/env bash
# Zorvex against the streaming limit of each job, side by side on one
# machine: builds the benchmarks (Release), writes the reference files
# (bench/gen_files.py) into a temporary directory, runs every Zorvex job and
# its limit tool pinned to the same cores, interleaved and each from the
# same file state (written back, the file cached), wall time on both sides,
# and prints one table of medians (the regex and loop rows: fastest runs)
# and ratios; each row shows what both sides counted or found. Memory is the
# Zorvex process's own peak (VmHWM).
# The loop rows run /usr/bin/python3 and lua5.4 beside Zorvex's byte code
# with no window (bench_interp_bench's BM_LoopOnce): each side is one whole
# process that runs the same shape 10^7 times and prints its final counter,
# which must be 10^7; each is timed from outside, start-up included, by its
# wall time, interleaved run by run, and the row shows each side's fastest
# of at least 5 runs (its median beside) per iteration.
# The sides job prints a second table: the same nine shapes in python3,
# lua5.4, Zorvex with no window (bench_loop_sides_bench) and inside the
# shipped editor (BUILD_DIR/app/zorvex on an Xvfb of its own), 10^7 iterations
# each, every side timing its own loop by the kernel's count of its
# thread's time on a processor (/proc/thread-self/schedstat, nanoseconds,
# read just before and after the loop), interleaved run by run: each side's
# fastest of at least 5 runs with its median, and the ratios editor / no
# window and each side / lua5.4. Both Zorvex sides run the same module,
# bench/loop_forms.e, which takes its own readings.
#
#   bench/compare.sh [-c CORES] [-n RUNS] [-b BUILD_DIR] [-j JOBS]
#
# CORES is a taskset list (default: ZVX_BENCH_CORES, else the cores this
# script is pinned to, as by `taskset -c 6,7 bash bench/compare.sh`, else
# 2,3), RUNS the runs per job whose median is shown (default 3), BUILD_DIR
# the build directory (default build-rel beside build/ and build-asan/ in
# the checkout; an existing one, such as the test command's build/, is
# built as it is configured and never configured again),
# JOBS a comma list of the rows to run (open, end, line, walk, find, back,
# regex, save, loop, sides; default all of them). The loop and sides rows
# alone need no reference files.
# ZVX_BENCH_FILES may name a directory that already holds the reference
# files; they are then not written again. lua5.4 is installed with apt-get
# when it is missing and we are root.
set -euo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
# The cores the script was started on, where it was pinned to fewer than all.
pinned=$(python3 -c 'import os; a = sorted(os.sched_getaffinity(0)); print(",".join(map(str, a)) if len(a) < os.cpu_count() else "")')
cores=${ZVX_BENCH_CORES:-${pinned:-2,3}}
runs=3
build=$src/build-rel
jobs=open,end,line,walk,find,back,regex,save,loop,sides
while getopts "c:n:b:j:h" opt; do
  case $opt in
    c) cores=$OPTARG ;;
    n) runs=$OPTARG ;;
    b) build=$OPTARG ;;
    j) jobs=$OPTARG ;;
    *) awk 'NR > 1 && /^#/ { print; next } NR > 1 { exit }' "$0"; exit 2 ;;
  esac
done

for j in ${jobs//,/ }; do
  case $j in open|end|line|walk|find|back|regex|save|loop|sides) ;;
    *) echo "compare.sh: no row named '$j' (open, end, line, walk, find, back, regex, save, loop, sides)" >&2; exit 2 ;;
  esac
done

# An existing build is used as it is: its options are its owner's (the
# test command's build/ keeps its tests). Only a new tree is configured.
if [ -f "$build/CMakeCache.txt" ]; then
  if ! grep -q '^ZVX_BENCH:BOOL=ON$' "$build/CMakeCache.txt"; then
    echo "compare.sh: $build was configured without -DZVX_BENCH=ON; it is left as it is: name a build with the benchmarks" >&2
    exit 2
  fi
  echo "== building the benchmarks in $build (its own options)" >&2
else
  echo "== configuring and building the benchmarks in $build" >&2
  cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZVX_BENCH=ON -DZVX_TESTS=OFF >/dev/null
fi
files_needed=0
[[ ",$jobs," =~ ,(open|end|line|walk|find|back|regex|save), ]] && files_needed=1
if [ "$files_needed" = 1 ]; then
  cmake --build "$build" -j3 --target bench_store_bench bench_plain_search_bench bench_regex_bench \
    bench_save_bench bench_interp_bench >&2
else
  cmake --build "$build" -j3 --target bench_interp_bench >&2
fi
if [[ ",$jobs," == *,sides,* ]]; then
  cmake --build "$build" -j3 --target bench_loop_sides_bench zorvex zozu default_state >&2
fi

if ! command -v lua5.4 >/dev/null; then
  if [ "$(id -u)" = 0 ]; then
    echo "== lua5.4 is missing: apt-get install lua5.4" >&2
    apt-get install -y lua5.4 >&2 || true
  fi
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/zvx-compare-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
ref=${ZVX_BENCH_FILES:-}
if [ "$files_needed" = 1 ] && { [ -z "$ref" ] || [ ! -s "$ref/f1g.txt" ]; }; then
  ref=$tmp/ref
  echo "== writing the reference files into $ref" >&2
  python3 "$src/bench/gen_files.py" "$ref" >&2
fi

SRC=$src ZVX_BENCH_FILES=${ref:-$tmp} JOBS=$jobs BENCH=$build/bench CORES=$cores RUNS=$runs WORK=$tmp python3 - <<'EOF'
import json, os, resource, statistics, subprocess, sys, time

bench, cores, runs, work = os.environ["BENCH"], os.environ["CORES"], int(os.environ["RUNS"]), os.environ["WORK"]
ref = os.environ["ZVX_BENCH_FILES"]
jobs = set(os.environ["JOBS"].split(","))
big = os.path.join(ref, "f1g.txt")
pin = ["taskset", "-c", cores]
c_env = dict(os.environ, LC_ALL="C")
regex = "[0-9]+ [-+*/%] [0-9]+"  # the pattern of BM_RegexLineCount/pattern:0


def log(*a):
    print(*a, file=sys.stderr, flush=True)


def zorvex(program, name, min_time=0.01, env=None):
    """One fresh process running one benchmark; its JSON entry."""
    out = subprocess.run(pin + [os.path.join(bench, program), "--benchmark_filter=^" + name + "$",
                                "--benchmark_format=json", "--benchmark_min_time=%g" % min_time],
                         check=True, capture_output=True, text=True, env=env).stdout
    entries = [b for b in json.loads(out)["benchmarks"] if b.get("run_type", "iteration") == "iteration"]
    if not entries or entries[0].get("error_occurred"):
        raise RuntimeError(name + ": " + (entries[0].get("error_message", "?") if entries else "not run"))
    return entries[0]


def zorvex_process(program, name, env=None):
    """The wall time of a whole benchmark process, start-up included, as the
    limit tools are timed, and its JSON entry."""
    c = children_cpu()
    t = time.perf_counter()
    e = zorvex(program, name, env=env)
    wall = time.perf_counter() - t
    return wall, e, children_cpu() - c


def seconds(entry, key="real_time"):
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[entry["time_unit"]]
    return entry[key] * scale


def in_process(program, name, env=None):
    """A benchmark's wall time, its entry and its CPU time, for the rows
    timed inside the Zorvex process."""
    e = zorvex(program, name, env=env)
    return seconds(e), e, seconds(e, "cpu_time")


def children_cpu():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime


# The CPU time (user and system) of the last command timed, for the rows
# that show it beside the wall time: under load the wall time is mostly
# waiting for a core.
last_cpu = [0.0]


def timed(cmd, env=None, before=None):
    """Wall time of a pinned command, and its standard output."""
    if before:
        before()
    c = children_cpu()
    t = time.perf_counter()
    p = subprocess.run(pin + cmd, check=True, capture_output=True, text=True, env=env)
    wall = time.perf_counter() - t
    last_cpu[0] = children_cpu() - c
    return wall, p.stdout.strip()


def with_cpu(f):
    """f's result, with the CPU time of the command it ran added to the end."""
    def g():
        r = f()
        return r + (last_cpu[0],)
    return g


def median(f):
    """The median of runs calls of f (of the first item when f gives a
    tuple), and what the last call gave."""
    vals = [f() for _ in range(runs)]
    return statistics.median(v[0] if isinstance(v, tuple) else v for v in vals), vals[-1]


def pair(fa, fb, n=None):
    """Both sides interleaved, n runs each (default: runs), each run
    starting from the same file state (written back, the reference file in
    the page cache), the order swapped every run: the medians of fa and fb
    (of the first item of a tuple) and what each gave last; pair.best holds
    each side's fastest run."""
    a, b = [], []
    for i in range(n or runs):
        for f, out in ((fa, a), (fb, b)) if i % 2 == 0 else ((fb, b), (fa, a)):
            subprocess.run(["sync"], check=True)
            out.append(f())
    first = lambda v: v[0] if isinstance(v, tuple) else v
    pair.best = (min(map(first, a)), min(map(first, b)))
    pair.cpu = tuple(statistics.median(v[-1] for v in side) if all(isinstance(v, tuple) and len(v) == 3 for v in side)
                     else None for side in (a, b))
    return statistics.median(map(first, a)), statistics.median(map(first, b)), a[-1][:2] if isinstance(a[-1], tuple) else a[-1], b[-1][:2] if isinstance(b[-1], tuple) else b[-1]


def cpu_note(k):
    c = pair.cpu[k]
    return "" if c is None else " (CPU %s)" % fmt_s(c)


def fmt_s(s):
    if s < 1e-3:
        return "%.0f µs" % (s * 1e6)
    if s < 1:
        return "%.0f ms" % (s * 1e3)
    return "%.2f s" % s


rows = []
load_at_start = "%.2f %.2f %.2f" % os.getloadavg()
# Warm the page cache, so every program reads the same cached bytes.
if jobs - {"loop", "sides"}:
    subprocess.run(["cat", big], stdout=subprocess.DEVNULL, check=True)

if "open" in jobs:
    log("== open, first 60 lines")
    small, _ = median(lambda: seconds(zorvex("bench_store_bench", "BM_OpenAndFirstLines/1", 0.5)))
    large, _ = median(lambda: seconds(zorvex("bench_store_bench", "BM_OpenAndFirstLines/1024", 0.5)))
    rows.append(("open, first 60 lines (in process)", "%s at 1 MiB, %s at 1 GiB" % (fmt_s(small), fmt_s(large)), "-",
                 "%.1fx (1 GiB / 1 MiB)" % (large / small), "1 GiB within 2x of 1 MiB"))

if "end" in jobs:
    log("== go to the last line")
    # Both sides timed as whole processes from the cached file; the first
    # iteration inside the Zorvex process is shown beside.
    zvx_end = lambda: zorvex_process("bench_store_bench", "BM_GoToLastLine/1024")
    walk, wc, (_, e), (_, wc_out) = pair(zvx_end, with_cpu(lambda: timed(["wc", "-l", big])))
    lines, wc_lines = int(e["last_line"]), int(wc_out.split()[0])
    rows.append(("go to the last line and its number, 16 MiB page limit (whole process; peak memory of the Zorvex process alone)",
                 "%s%s (the jump itself %s in the last run), %.1f MiB, line %d" % (fmt_s(walk), cpu_note(0), fmt_s(e["first_ms"] / 1e3), e["peak_rss_MiB"], lines),
                 "`wc -l` %s%s, %d lines" % (fmt_s(wc), cpu_note(1), wc_lines), "%.2fx" % (walk / wc),
                 "within 1.0x of `wc -l`, under 64 MiB" + ("" if lines == wc_lines else "; COUNTS DIFFER")))

if "line" in jobs:
    log("== go to a line near the end")
    # The editor's go-to-line command on a fresh buffer (to the bottom and its
    # number, to the top, down to the marker's line) in a whole process, as
    # the limit is timed; the command alone is shown beside. The limit prints
    # the same line from the cached file.
    target = int(zorvex("bench_store_bench", "BM_GoToLine/1024")["line"])
    line_env = dict(os.environ, ZVX_BENCH_GOTO_LINE=str(target))
    zvx_line = lambda: zorvex_process("bench_store_bench", "BM_GoToLine/1024", env=line_env)
    line_s, head_s, (_, e), (_, head_out) = pair(
        zvx_line, with_cpu(lambda: timed(["sh", "-c", 'head -n "$0" "$1" | tail -n 1', str(target), big], env=c_env)))
    rows.append(("go to line %d of 1 GiB (the go-to-line command, whole process; its line read back)" % target,
                 "%s%s (the command itself %s in the last run), line %d" % (fmt_s(line_s), cpu_note(0), fmt_s(e["first_ms"] / 1e3), int(e["line"])),
                 "`head -n %d` into `tail -n 1` %s%s, %s" % (target, fmt_s(head_s), cpu_note(1), head_out),
                 "%.2fx" % (line_s / head_s),
                 "under 0.2 s" + ("" if head_out == "ZORVEX_MARKER_LINE" and int(e["line"]) == target else "; NOT THE MARKER")))

if "walk" in jobs:
    log("== walk every line")
    zvx_walk = lambda: zorvex_process("bench_store_bench", "BM_WalkAllLines/1024")
    walk, wc, (_, e), (_, wc_out) = pair(zvx_walk, with_cpu(lambda: timed(["wc", "-l", big])))
    lines, wc_lines = int(e["lines"]), int(wc_out.split()[0])
    rows.append(("walk every line through the line cursor, 16 MiB page limit (whole process)",
                 "%s%s (the walk itself %s in the last run), %d lines" % (fmt_s(walk), cpu_note(0), fmt_s(e["first_ms"] / 1e3), lines),
                 "`wc -l` %s%s, %d lines" % (fmt_s(wc), cpu_note(1), wc_lines),
                 "%.2fx" % (walk / wc), "within 2x of `wc -l`" + ("" if lines == wc_lines else "; COUNTS DIFFER")))

grep_count = lambda: timed(["grep", "-F", "-c", "ZORVEX_MARKER_LINE", big], env=c_env)
if "find" in jobs:
    log("== find a literal near the end")
    zvx_find = lambda: in_process("bench_plain_search_bench", "BM_EditorSearch/1024/real_time")
    find, grep_f, (_, e), (_, n) = pair(zvx_find, with_cpu(grep_count))
    rows.append(("find a literal near the end (the editor's own search)",
                 "%s%s, found on line %d" % (fmt_s(find), cpu_note(0), int(e["found_line"])),
                 "`grep -F -c` %s%s, %s match" % (fmt_s(grep_f), cpu_note(1), n), "%.2fx" % (find / grep_f),
                 "within 1.5x of `grep -F`" + ("" if n == "1" else "; NOT ONE MATCH")))

if "back" in jobs:
    log("== find a literal 5 % before the end, backward from the last line")
    # The jump to the last line counts no lines, so the search reads only
    # the file's last 5 %: the limit reads those bytes and no more.
    tail_bytes = os.path.getsize(big) // 20 + 65536  # the marker sits at 95 % (gen_files.py)
    zvx_back = lambda: in_process("bench_plain_search_bench", "BM_EditorSearchBackward/1024/real_time")
    back, tail_grep, (_, e), (_, n) = pair(
        zvx_back, with_cpu(lambda: timed(["sh", "-c", 'tail -c "$0" "$1" | grep -F -c ZORVEX_MARKER_LINE',
                                          str(tail_bytes), big], env=c_env)))
    rows.append(("find a literal 5 % before the end, backward from the last line (the jump there is instant)",
                 "%s%s, found on line %d" % (fmt_s(back), cpu_note(0), int(e["found_line"])),
                 "`tail -c %d` into `grep -F -c` %s%s, %s match" % (tail_bytes, fmt_s(tail_grep), cpu_note(1), n),
                 "%.2fx" % (back / tail_grep), "within 1.5x of reading the last 5 %"))

if "regex" in jobs:
    log("== regex line count")
    # Pure CPU work on the cached file, like the loop rows: each side's
    # fastest run, its median beside.
    zvx_regex = lambda: in_process("bench_regex_bench", "BM_RegexLineCount/pattern:0/mib:1024/real_time")
    rx_med, grep_e_med, (_, e), (_, grep_e_out) = pair(
        zvx_regex, with_cpu(lambda: timed(["grep", "-E", "-c", regex, big], env=c_env)), max(runs, 5))
    rx, grep_e = pair.best
    matched = int(e["lines_matched"])
    rows.append(("regex line count `%s`" % regex,
                 "%s (median %s)%s, %d lines" % (fmt_s(rx), fmt_s(rx_med), cpu_note(0), matched),
                 "`grep -E -c` %s (median %s)%s (C locale), %s lines" % (fmt_s(grep_e), fmt_s(grep_e_med), cpu_note(1),
                                                                      grep_e_out),
                 "%.2fx" % (rx / grep_e),
                 "faster than `grep -E`" + ("" if matched == int(grep_e_out) else "; COUNTS DIFFER")))

if "save" in jobs:
    log("== search, change one line, save")
    # The benchmark flushes its untimed copy to disk before the clock starts
    # and leaves its last saved file at `saved`. Each side removes its last
    # output just before its clock starts (the benchmark `saved`, cp its
    # copy), the disk flushed before each run. Both outputs are compared
    # with `cmp`.
    copy, saved = os.path.join(work, "copy.txt"), os.path.join(work, "saved.txt")
    rm_copy = lambda: os.path.exists(copy) and os.unlink(copy)
    keep_env = dict(os.environ, ZVX_BENCH_KEEP_SAVED=saved, ZVX_BENCH_DROP_BEFORE=saved)
    save, cp, _, _ = pair(lambda: in_process("bench_save_bench", "BM_SearchEditSave/1024/real_time", env=keep_env),
                          with_cpu(lambda: timed(["sh", "-c", 'cp "$0" "$1" && sync "$1"', big, copy], before=rm_copy)))
    cp_same = subprocess.run(["cmp", "-s", big, copy]).returncode == 0
    # What the save must have written: the reference with its marker line edited.
    saved_same = subprocess.run(["sh", "-c", 'sed "s/^ZORVEX_MARKER_LINE\\$/edited/" "$0" | cmp -s - "$1"', big, saved],
                                env=c_env).returncode == 0
    rm_copy()
    rows.append(("search, change one line, save (default options, with fsync)",
                 fmt_s(save) + cpu_note(0) + (", `cmp` equal to the expected file" if saved_same else ", SAVED FILE DIFFERS"),
                 "`cp` + `sync` " + fmt_s(cp) + cpu_note(1) + (", `cmp` equal" if cp_same else ", COPY DIFFERS"),
                 "%.2fx" % (save / cp), "within 1.2x of `cp` + `sync`, search included"))

if "loop" in jobs:
    log("== byte-code loops, six forms, two calls, a string append and a branch")
    # The same shapes and count on every side, each side one whole process
    # timed from outside (wall time, start-up included): Zorvex's loop in
    # bench_interp_bench's BM_LoopOnce with ZVX_LOOP_COUNT, python3's in a
    # function (its locals are a function's, as a macro's are), lua5.4's in
    # its chunk. Each prints its final counter, which must be n.
    n = 10_000_000
    py_forms = [
        "i = 0\nwhile i < N: i = i + 1\nprint(i)",
        "i = 0\nwhile i < N: i = 1 + i\nprint(i)",
        "n = N; i = 0\nwhile i < n: i = i + 1\nprint(i)",
        "i = 0; j = 0\nwhile i < N:\n    i = i + 1; j = j + 2\nprint(i)",
        "g = 0\ndef f():\n    global g\n    while g < N: g = g + 1\nf()\nprint(g)",
        "i = 0\nwhile i < N: i = i + one()\nprint(i)",
        "i = 0\nwhile i < N: i = inc(i)\nprint(i)",
        "s = 'abcdefghij'; i = 0\nwhile i < N:\n    t = s + 'x'; i = i + 1\nprint(i)",
        "i = 0; a = 0; b = 0\nwhile i < N:\n    if i < H: a = a + 1\n    else: b = b + 1\n    i = i + 1\nprint(i)",
    ]
    # The locals of the python forms are a function's, as a macro's are;
    # the called functions are the module's.
    py_defs = "def one():\n    return 1\ndef inc(x):\n    y = x + 1\n    return y\n"
    py_forms = [py_defs + "def main():\n" + "\n".join("    " + l for l in f.split("\n")) + "\nmain()"
                if k != 4 else f for k, f in enumerate(py_forms)]
    lua_forms = [
        "local i = 0; while i < N do i = i + 1 end; print(i)",
        "local i = 0; while i < N do i = 1 + i end; print(i)",
        "local n = N; local i = 0; while i < n do i = i + 1 end; print(i)",
        "local i, j = 0, 0; while i < N do i = i + 1; j = j + 2 end; print(i)",
        "g = 0; while g < N do g = g + 1 end; print(g)",
        "local function one() return 1 end; local i = 0; while i < N do i = i + one() end; print(i)",
        "local function inc(x) local y = x + 1; return y end; local i = 0; while i < N do i = inc(i) end; print(i)",
        "local s, t = 'abcdefghij', ''; local i = 0; while i < N do t = s .. 'x'; i = i + 1 end; print(i)",
        "local i, a, b = 0, 0, 0; while i < N do if i < H then a = a + 1 else b = b + 1 end; i = i + 1 end; print(i)",
    ]
    labels = ["`i = i + 1`, `i < 10000000`", "`i = 1 + i`", "`i < n`, n a local", "two statements", "i a global",
              "`i = i + one()`", "`i = inc(i)`, an argument and a local",
              "string append `t = s + \"x\"`, s a 10-character local",
              "compare and branch, `if (i < n/2) a = a + 1; else b = b + 1`"]
    python = "/usr/bin/python3"

    def per_iteration(cmd, src, count):
        """A whole process's wall time per iteration; it prints its counter.
        N in src is the count, H half of it."""
        wall, out = timed(cmd + [src.replace("N", str(count)).replace("H", str(count // 2))])
        if out.split()[-1:] != [str(count)]:
            raise RuntimeError("%s counted %s, not %d" % (cmd[0], out, count))
        return wall * 1e9 / count

    def zorvex_per_iteration(k, count):
        """bench_interp_bench running loop form k once, as a whole process."""
        wall, out = timed([os.path.join(bench, "bench_interp_bench"), "--benchmark_filter=^BM_LoopOnce/%d/" % k,
                           "--benchmark_format=json"], env=dict(os.environ, ZVX_LOOP_COUNT=str(count)))
        entries = [b for b in json.loads(out)["benchmarks"] if b.get("run_type", "iteration") == "iteration"]
        if not entries or entries[0].get("error_occurred") or int(entries[0].get("final", -1)) != count:
            raise RuntimeError("BM_LoopOnce/%d did not count to %d: %s" % (k, count, entries[:1]))
        return wall * 1e9 / count

    loop_runs = max(runs, 5)
    have_lua = subprocess.run(["sh", "-c", "command -v lua5.4"], capture_output=True).returncode == 0
    for k in range(len(labels)):
        # The sides interleaved, run by run, in a turning order.
        sides = [lambda: zorvex_per_iteration(k, n), lambda: per_iteration([python, "-c"], py_forms[k], n)]
        if have_lua:
            sides.append(lambda: per_iteration(["lua5.4", "-e"], lua_forms[k], n))
        got = [[] for _ in sides]
        for i in range(loop_runs):
            for j in range(len(sides)):
                at = (i + j) % len(sides)
                got[at].append(sides[at]())
        # Each side's fastest run, its median beside: a loop is pure CPU
        # work, and on a virtual machine whose host now and then shares a
        # core with another guest the same loop takes up to twice as long
        # in some runs, on either side at random; the fastest run is the
        # loop's own cost.
        best = [min(g) for g in got]
        med = [statistics.median(g) for g in got]
        zvx, py = best[0], best[1]
        limits = ["python3 %.1f ns (median %.1f)" % (py, med[1])]
        ratios = ["%.2fx python3" % (zvx / py)]
        if have_lua:
            lua = best[2]
            limits.append("lua5.4 %.1f ns (median %.1f)" % (lua, med[2]))
            ratios.append("%.2fx lua5.4" % (zvx / lua))
        else:
            limits.append("lua5.4 not installed")
        rows.append(("byte-code loop %d: %s (%d iterations on every side, each a whole process)" % (k, labels[k], n),
                     "%.1f ns an iteration (median %.1f)" % (zvx, med[0]), ", ".join(limits), ", ".join(ratios),
                     "ahead of python3, within 1.5x of lua5.4"))

if "sides" in jobs:
    log("== the loop shapes side by side: python3, lua5.4, Zorvex with no window and inside the editor")
    # Every side times its own loop by the kernel's count of its thread's
    # time on a processor (/proc/thread-self/schedstat, nanoseconds), read
    # just before the loop and just after it. The kernel brings that count
    # up to date when the thread leaves the processor and otherwise only now
    # and then, so every side reads it just after a wait of 10 ms: python3
    # and lua5.4 wait for a line this script writes them, the macro in the
    # delay built-in. Start-up, assembly and the X connection's set-up lie
    # outside the loop, and the time a side waited for a processor is not
    # counted. Both Zorvex sides run the same module, bench/loop_forms.e,
    # whose `timed` takes the readings: with no window in
    # bench_loop_sides_bench (a process a run), and in the editor (the
    # build's app/zorvex on an Xvfb of its own, one session for all runs,
    # told to go on by a file for each run).
    n = 10_000_000
    build = os.path.dirname(bench)
    forms_e = open(os.path.join(os.environ["SRC"], "bench", "loop_forms.e")).read()
    forms_e = forms_e.replace('"1000000"', '"%d"' % n).replace('"500000"', '"%d"' % (n // 2))
    side_labels = ["`i = i + 1`, `i < 10000000`", "`i = 1 + i`", "`i < n`, n a local", "two statements",
                   "i a global", "`i = i + one()`", "`i = inc(i)`, an argument and a local",
                   "string append `t = s + \"x\"`, s a 10-character local",
                   "compare and branch, `if (i < n/2) a = a + 1; else b = b + 1`"]
    # python3: each shape's locals a function's, as a macro's are; lua5.4:
    # each shape's locals the chunk's. (setup, loop) each; the loop leaves
    # the counter in r.
    py_read = ("import sys\ndef ran():\n    print('wait', flush=True)\n    sys.stdin.readline()\n"
               "    with open('/proc/thread-self/schedstat') as f: return int(f.read().split()[0])\n"
               "def one():\n    return 1\ndef inc(x):\n    y = x + 1\n    return y\n")
    py_sides = [
        ("i = 0", "while i < N: i = i + 1\nr = i"),
        ("i = 0", "while i < N: i = 1 + i\nr = i"),
        ("n = N; i = 0", "while i < n: i = i + 1\nr = i"),
        ("i = 0; j = 0", "while i < N:\n    i = i + 1; j = j + 2\nr = i"),
        (None, "global g\nwhile g < N: g = g + 1\nr = g"),
        ("i = 0", "while i < N: i = i + one()\nr = i"),
        ("i = 0", "while i < N: i = inc(i)\nr = i"),
        ("s = 'abcdefghij'; i = 0", "while i < N:\n    t = s + 'x'; i = i + 1\nr = i"),
        ("i = 0; a = 0; b = 0", "while i < N:\n    if i < H: a = a + 1\n    else: b = b + 1\n    i = i + 1\nr = a + b"),
    ]
    lua_read = ("local function ran() io.write('wait\\n'); io.flush(); io.read('l'); "
                "local f = io.open('/proc/thread-self/schedstat'); local v = f:read('n'); f:close(); return v end\n")
    lua_sides = [
        ("local i = 0", "while i < N do i = i + 1 end; r = i"),
        ("local i = 0", "while i < N do i = 1 + i end; r = i"),
        ("local n = N; local i = 0", "while i < n do i = i + 1 end; r = i"),
        ("local i, j = 0, 0", "while i < N do i = i + 1; j = j + 2 end; r = i"),
        ("g = 0", "while g < N do g = g + 1 end; r = g"),
        ("local function one() return 1 end; local i = 0", "while i < N do i = i + one() end; r = i"),
        ("local function inc(x) local y = x + 1; return y end; local i = 0", "while i < N do i = inc(i) end; r = i"),
        ("local s, t = 'abcdefghij', ''; local i = 0", "while i < N do t = s .. 'x'; i = i + 1 end; r = i"),
        ("local i, a, b = 0, 0, 0", "while i < N do if i < H then a = a + 1 else b = b + 1 end; i = i + 1 end; r = a + b"),
    ]

    def py_program(k, count):
        setup, loop = py_sides[k]
        body = ([setup] if setup else []) + ["t0 = ran()"] + loop.split("\n") + ["t1 = ran()", "print(r, t1 - t0)"]
        text = py_read + ("g = 0\n" if setup is None else "") + "def main():\n" + "".join("    " + l + "\n" for l in body) + "main()\n"
        return text.replace("N", str(count)).replace("H", str(count // 2))

    def lua_program(k, count):
        setup, loop = lua_sides[k]
        text = lua_read + "local r\n" + setup + "\nlocal t0 = ran()\n" + loop + "\nlocal t1 = ran()\nprint(r, t1 - t0)\n"
        return text.replace("N", str(count)).replace("H", str(count // 2))

    def script_side(cmd, text, count):
        """Nanoseconds on a processor for the loop. Before each reading the
        script says "wait" and waits for a line, which comes 10 ms later:
        it has left the processor, as the macro has in its delay. At the
        end it prints its counter and the time."""
        p = subprocess.Popen(pin + cmd + [text], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        for _ in range(2):
            if p.stdout.readline().strip() != "wait":
                p.kill()
                raise RuntimeError("%s did not wait for its reading" % cmd[0])
            time.sleep(0.01)
            p.stdin.write("\n")
            p.stdin.flush()
        out = p.stdout.read()
        if p.wait() != 0:
            raise RuntimeError("%s failed" % cmd[0])
        got, ns = out.split()[-2:]
        if int(float(got)) != count:
            raise RuntimeError("%s counted %s, not %d" % (cmd[0], got, count))
        return float(ns)

    def headless_side(k, count):
        e = zorvex("bench_loop_sides_bench", "BM_LoopTimed/%d/iterations:1" % k, env=dict(os.environ, ZVX_LOOP_COUNT=str(count)))
        if int(e.get("final", -1)) != count:
            raise RuntimeError("BM_LoopTimed/%d did not count to %d: %s" % (k, count, e))
        return e["run_ns"]

    class Editor:
        """The shipped editor on an Xvfb of its own, running loop_forms.e's
        shapes in a fixed order, one run each time a file go<n> appears."""
        driver = r"""
; ---- compare.sh's driver ----
.init drive-begin
global rc

private note(key, value)
  push_const "3"
  push_var $key
  push_const "="
  concat
  push_var $value
  concat
  push_const "\n"
  concat
  file_write
  pop
  return
end

private wait-for(file)
wait:
  push_var $file
  push_const "B"
  file_date 2
  pop
  push_var $rc
  push_const "0"
  num_eq
  jump_if_true @here
  push_const "1"
  delay 1
  jump @wait
here:
  return
end

; Every shape in SHAPES, RUNS times each, the shape as the outer loop.
private drive()
  var n
  var k
  var r
  var v
  push_const "0"
  assign $n
  push_const "0"
  assign $k
shape:
  push_const "0"
  assign $r
run:
  push_const "go"
  push_var $n
  concat
  call_link 1, wait-for
  push_var $k
  push_const "e"
  push_var $n
  concat
  call_link 2, timed
  assign $v
  push_const "run"
  push_var $n
  concat
  push_var $v
  call_link 2, note
  incr $n
  incr $r
  push_var $r
  push_const "RUNS"
  num_lt
  jump_if_true @run
  incr $k
  push_var $k
  push_const "SHAPES"
  num_lt
  jump_if_true @shape
  exit 0
  return
end

private drive-begin()
  focus_edit_window
  call_link 0, drive
  return
end
"""

        def __init__(self, shapes, runs):
            self.dir = os.path.join(work, "editor")
            os.makedirs(self.dir)
            source = os.path.join(self.dir, "loops.e")
            with open(source, "w") as f:
                f.write(forms_e + self.driver.replace("RUNS", str(runs)).replace("SHAPES", str(shapes)))
            self.state = os.path.join(self.dir, "loops.stu")
            subprocess.run([os.path.join(build, "tools", "zozu", "zozu"), "-q", "--state", self.state,
                            os.path.join(build, "macros", "default.ex"), source], check=True)
            r, w = os.pipe()
            self.server = subprocess.Popen(pin + ["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24",
                                                  "-nolisten", "tcp", "-noreset", "-extension", "GLX", "-r"],
                                           pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            os.close(w)
            number = b""
            while not number.endswith(b"\n"):
                got = os.read(r, 64)
                if not got:
                    raise RuntimeError("Xvfb did not start")
                number += got
            os.close(r)
            self.notes = os.path.join(self.dir, "notes")
            open(self.notes, "w").close()
            env = {k: v for k, v in os.environ.items() if not k.startswith("ZORVEX")}
            env.update(DISPLAY=":" + number.decode().strip(), HOME=self.dir)
            self.editor = subprocess.Popen(pin + ["sh", "-c", 'exec "$@" 3>"$0"', self.notes,
                                                  os.path.join(build, "app", "zorvex"), "-x", self.state],
                                           cwd=self.dir, env=env, stdout=subprocess.DEVNULL,
                                           stderr=open(os.path.join(self.dir, "stderr"), "w"))
            self.n, self.total = 0, shapes * runs

        def run(self, count):
            """The next run: nanoseconds on a processor, and its counter."""
            n, self.n = self.n, self.n + 1
            open(os.path.join(self.dir, "go%d" % n), "w").close()
            key = "run%d=" % n
            limit = time.monotonic() + 120
            while time.monotonic() < limit:
                lines = [l for l in open(self.notes).read().split("\n") if l.startswith(key)]
                if lines:
                    if int(lines[0][len(key):]) != count:
                        raise RuntimeError("the editor's run %d counted %s, not %d" % (n, lines[0], count))
                    ran = [int(open(os.path.join(self.dir, "e%d-%s" % (n, w))).read().split()[0])
                           for w in ("before", "after")]
                    return ran[1] - ran[0]
                if self.editor.poll() is not None:
                    break
                time.sleep(0.02)
            raise RuntimeError("the editor did not finish run %d: %s" % (n, open(os.path.join(self.dir, "stderr")).read()))

        def close(self):
            """Waits for the editor to leave after its last run; ends it
            when a run failed."""
            try:
                if self.n == self.total:
                    self.editor.wait(timeout=30)
            finally:
                if self.editor.poll() is None:
                    self.editor.kill()
                self.server.terminate()
                self.server.wait()

    sides_load = "%.2f %.2f %.2f" % os.getloadavg()
    side_runs = max(runs, 5)
    have_lua = subprocess.run(["sh", "-c", "command -v lua5.4"], capture_output=True).returncode == 0
    python = "/usr/bin/python3"
    editor = Editor(len(side_labels), side_runs)
    table = []
    try:
        for k in range(len(side_labels)):
            sides = [lambda: headless_side(k, n), lambda: editor.run(n),
                     lambda: script_side([python, "-c"], py_program(k, n), n)]
            if have_lua:
                sides.append(lambda: script_side(["lua5.4", "-e"], lua_program(k, n), n))
            got = [[] for _ in sides]
            for i in range(side_runs):
                for j in range(len(sides)):
                    at = (i + j) % len(sides)
                    got[at].append(sides[at]())
            table.append(([min(g) / n for g in got], [statistics.median(g) / n for g in got]))
            log("   %s: %s" % (side_labels[k], ", ".join("%.2f" % (min(g) / n) for g in got)))
    finally:
        editor.close()
    sides_load = (sides_load, "%.2f %.2f %.2f" % os.getloadavg())
    sides_rows = []
    for k, (best, med) in enumerate(table):
        cell = lambda j: "%.1f (%.1f)" % (best[j], med[j]) if j < len(best) else "-"
        lua = best[3] if have_lua else None
        ratio = lambda j: "%.2f" % (best[j] / lua) if lua else "-"
        sides_rows.append((side_labels[k], cell(2), cell(3), cell(0), cell(1), "%.2f" % (best[1] / best[0]),
                           ratio(0), ratio(1), ratio(2)))

py_version = subprocess.run(["/usr/bin/python3", "--version"], capture_output=True, text=True).stdout.strip()
load = "load average %s at the start, %.2f %.2f %.2f at the end" % ((load_at_start,) + os.getloadavg())
loops_note = (" (the regex and loop rows: each side's fastest of %d, its median beside)" % max(runs, 5)
              if jobs & {"regex", "loop"} else "")
if rows:
    print("Medians of %d runs%s, every program pinned to cores %s, reference files of gen_files.py (1 GiB unless said); %s; %s."
          % (runs, loops_note, cores, py_version, load))
    print()
    print("| job | Zorvex | limit | ratio | goal |")
    print("|---|---|---|---|---|")
    for r in rows:
        print("| " + " | ".join(r) + " |")
if "sides" in jobs:
    if rows:
        print()
    print("The loop shapes side by side, %d iterations each, every program pinned to cores %s, every side's loop timed "
          "by the kernel's count of its thread's time on a processor read just before and after it (start-up left "
          "out), interleaved run by run; ns an iteration, each side's fastest of %d runs (its median in brackets); %s; "
          "load average %s before, %s after." % ((n, cores, side_runs, py_version) + sides_load))
    print()
    print("| shape | python3 | lua5.4 | Zorvex, no window | Zorvex in the editor | editor / no window "
          "| no window / lua5.4 | editor / lua5.4 | python3 / lua5.4 |")
    print("|---|---|---|---|---|---|---|---|---|")
    for r in sides_rows:
        print("| " + " | ".join(r) + " |")
EOF
