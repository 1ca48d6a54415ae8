#!/usr/bin/env python3
"""Runs one benchmark program as a smoke test: every benchmark once, for as
few iterations as it allows, and fails when the program fails or any
benchmark reports an error. Times are printed, never judged.

    smoke.py BENCH_PROGRAM
    smoke.py --files DIR     writes the smoke run's reference files into
                             DIR unless they are all there at their sizes

The smoke run's files have gen_files.py's names and shape (source-like
lines, one marker line at 95 %) at a fraction of the size: f1m.txt is
gen_files.py's own, f64m.txt and f1g.txt repeat its lines to 4 and 16 MiB.
Writing and reading a GiB proves nothing a run that never judges a time
needs, and costs minutes of a busy machine's disk. ZVX_BENCH_SMOKE tells the
benchmarks to take these stand-ins (bench/ref_files.h); measurements use
gen_files.py's full files (compare.sh).
"""
import json, os, subprocess, sys, tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_files  # noqa: E402

SIZES = {"f1m.txt": 1 << 20, "f64m.txt": 4 << 20, "f1g.txt": 16 << 20, "empty.txt": 0}
MARKER = b"ZORVEX_MARKER_LINE\n"


def repeated(path, lines, target):
    """Writes whole lines of `lines` over and over, the marker at 95 %, and
    pads to exactly `target` bytes as gen_files.py does."""
    marker_at, end = int(target * 0.95), target - 200
    out = bytearray()
    for stop in (marker_at, end):
        while len(out) < stop:
            piece = lines[:stop - len(out)]
            cut = piece.rfind(b"\n") + 1
            if cut == 0:
                break
            out += piece[:cut]
        if stop == marker_at:
            out += MARKER
    while len(out) < target:
        n = min(target - len(out), 81)
        out += (b"// " + b"x" * (n - 4))[:n - 1] + b"\n" if n >= 4 else b" " * (n - 1) + b"\n"
    with open(path, "wb") as f:
        f.write(out)


def reference_files(d):
    if all(os.path.isfile(os.path.join(d, n)) and os.path.getsize(os.path.join(d, n)) == size
           for n, size in SIZES.items()):
        print("reference files already in " + d)
        return 0
    os.makedirs(d, exist_ok=True)
    open(os.path.join(d, "empty.txt"), "wb").close()
    first = os.path.join(d, "f1m.txt")
    gen_files.gen(first, SIZES["f1m.txt"], 41)
    with open(first, "rb") as f:
        lines = f.read().replace(MARKER, b"")
    for n in ("f64m.txt", "f1g.txt"):
        repeated(os.path.join(d, n), lines, SIZES[n])
    for n, size in SIZES.items():
        p = os.path.join(d, n)
        with open(p, "rb") as f:
            body = f.read()
        if len(body) != size or (size and body.count(MARKER) != 1):
            print("%s: %d bytes, %d marker lines" % (p, len(body), body.count(MARKER)))
            return 1
        print("%s: %d bytes" % (p, size))
    return 0


def main():
    if sys.argv[1] == "--files":
        return reference_files(sys.argv[2])
    program = sys.argv[1]
    fd, out = tempfile.mkstemp(suffix=".json")
    os.close(fd)
    try:
        env = dict(os.environ, ZVX_BENCH_SMOKE="1")
        p = subprocess.run([program, "--benchmark_min_time=0.0001", "--benchmark_out=" + out,
                            "--benchmark_out_format=json"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env)
        sys.stdout.write(p.stdout)
        if p.returncode != 0:
            print("%s exited with %d" % (os.path.basename(program), p.returncode))
            return 1
        with open(out) as f:
            entries = json.load(f).get("benchmarks", [])
    finally:
        os.unlink(out)
    failed = [(e["name"], e.get("error_message", "?")) for e in entries if e.get("error_occurred")]
    for name, why in failed:
        print("FAILED %s: %s" % (name, why))
    if not entries:
        print("no benchmark ran")
        return 1
    print("%d benchmarks ran, %d failed" % (len(entries), len(failed)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
