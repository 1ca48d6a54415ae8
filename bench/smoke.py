#!/usr/bin/env python3
"""Runs one benchmark program as a smoke test: every benchmark once, for as
few iterations as it allows, and fails when the program fails or any
benchmark reports an error. Times are printed, never judged.

    smoke.py BENCH_PROGRAM
    smoke.py --files DIR     writes the reference files into DIR unless
                             they are all there at their sizes
"""
import json, os, subprocess, sys, tempfile


SIZES = {"f1m.txt": 1 << 20, "f64m.txt": 64 << 20, "f1g.txt": 1 << 30, "empty.txt": 0}


def reference_files(d):
    if all(os.path.isfile(os.path.join(d, n)) and os.path.getsize(os.path.join(d, n)) == size
           for n, size in SIZES.items()):
        print("reference files already in " + d)
        return 0
    os.makedirs(d, exist_ok=True)
    gen = os.path.join(os.path.dirname(os.path.abspath(__file__)), "gen_files.py")
    return subprocess.run([sys.executable, gen, d]).returncode


def main():
    if sys.argv[1] == "--files":
        return reference_files(sys.argv[2])
    program = sys.argv[1]
    fd, out = tempfile.mkstemp(suffix=".json")
    os.close(fd)
    try:
        p = subprocess.run([program, "--benchmark_min_time=0.0001", "--benchmark_out=" + out,
                            "--benchmark_out_format=json"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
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
