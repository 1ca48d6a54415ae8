#!/usr/bin/env bash
# Old against new: every benchmark program present in two build trees, run
# alternately old and new for ROUNDS rounds, each run its own process pinned
# to CORES, its JSON kept in OUT; then one table per benchmark of the median
# old and new time (real_time), their ratio and each side's noise, the
# spread of its rounds, (max - min) / median. A benchmark is flagged when
# new / old exceeds 1 + the larger noise (at least FLOOR): slower by more
# than either side wanders. The fastest rounds' ratio is shown beside: on a
# machine whose other cores are busy, the fastest run is the least disturbed.
# One present on only one side is listed, not compared.
#
#   bench/ab.sh [-c CORES] [-n ROUNDS] [-o OUT] [-p PROGRAMS] [-f FILTER]
#               [-l FLOOR] [-a ARG]... OLD_BUILD NEW_BUILD
#   bench/ab.sh -t OUT        only print the table of the runs kept in OUT
#
# OLD_BUILD and NEW_BUILD are build trees configured with -DZVX_BENCH=ON
# (Release, as for any timing) with their bench_* programs built. CORES is a
# taskset list (default: ZVX_BENCH_CORES, else the cores this script is
# pinned to, as by `taskset -c 4,5 bash bench/ab.sh ...`, else 4,5), ROUNDS the runs of each program on each side
# (default 3), OUT the results directory (default ab-results under TMPDIR),
# PROGRAMS a comma list of program names such as bench_store_bench (default
# all in both), FILTER a --benchmark_filter regex handed to every program,
# FLOOR the smallest noise a flag must beat (default 0.03), each ARG one
# more argument for every program (e.g. -a --benchmark_min_time=0.2).
# Re-run only flagged ones with -p and -f and more rounds into another OUT.
# Nothing is given --benchmark_repetitions: the X benchmarks start an Xvfb
# per repetition, so every round is a process of its own on both sides.
# ZVX_BENCH_FILES names the reference files (bench/gen_files.py) both sides
# read; without it they are written once into OUT/ref.
set -euo pipefail
usage() { awk 'NR > 1 && !/^#/ { exit } NR > 1' "$0"; exit 2; }

src=$(cd "$(dirname "$0")/.." && pwd)
# The cores the script was started on, where it was pinned to fewer than all.
pinned=$(python3 -c 'import os; a = sorted(os.sched_getaffinity(0)); print(",".join(map(str, a)) if len(a) < os.cpu_count() else "")')
cores=${ZVX_BENCH_CORES:-${pinned:-4,5}} rounds=3 out=${TMPDIR:-/tmp}/ab-results programs="" filter="" floor=0.03 table_only=""
args=()
while getopts "c:n:o:p:f:l:a:t:h" opt; do
  case $opt in
    c) cores=$OPTARG ;;
    n) rounds=$OPTARG ;;
    o) out=$OPTARG ;;
    p) programs=$OPTARG ;;
    f) filter=$OPTARG ;;
    l) floor=$OPTARG ;;
    a) args+=("$OPTARG") ;;
    t) table_only=$OPTARG ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))

table() {
  FLOOR=$floor python3 - "$1" <<'EOF'
import glob, json, os, statistics, sys

out, floor = sys.argv[1], float(os.environ["FLOOR"])
scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
times = {"old": {}, "new": {}}  # side -> (program, benchmark) -> [ns per round]
errors = set()
for side in times:
    for path in sorted(glob.glob(os.path.join(out, side, "*.json"))):
        program = os.path.basename(path).rsplit(".", 2)[0]
        try:
            with open(path) as f:
                runs = json.load(f)["benchmarks"]
        except (ValueError, KeyError):
            errors.add((program, "(no JSON: see %s.err)" % path[:-5]))
            continue
        for b in runs:
            if b.get("run_type", "iteration") != "iteration":
                continue
            key = (program, b["name"])
            if b.get("error_occurred"):
                errors.add(key)
                continue
            times[side].setdefault(key, []).append(b["real_time"] * scale[b["time_unit"]])


def fmt(ns):
    for unit, f in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= f:
            return "%.3g %s" % (ns / f, unit)
    return "%.3g ns" % ns


def noise(v):
    return (max(v) - min(v)) / statistics.median(v) if len(v) > 1 else 0.0


old, new = times["old"], times["new"]
rows, flagged = [], 0
print("| program | benchmark | old | new | new/old | fastest new/old | noise old | noise new | rounds | flag |")
print("|---|---|---|---|---|---|---|---|---|---|")
for key in sorted(set(old) | set(new)):
    o, n = old.get(key), new.get(key)
    if not o or not n:
        side = "old" if o else "new"
        v = o or n
        print("| %s | %s | %s | %s | - | - | - | - | %d | only %s |" % (key + (fmt(statistics.median(v)) if o else "-",
              fmt(statistics.median(v)) if n else "-", len(v), side)))
        continue
    mo, mn = statistics.median(o), statistics.median(n)
    no, nn = noise(o), noise(n)
    ratio = mn / mo
    flag = ratio > 1 + max(no, nn, floor)
    flagged += flag
    print("| %s | %s | %s | %s | %.3f | %.3f | %.1f %% | %.1f %% | %d/%d | %s |"
          % (key + (fmt(mo), fmt(mn), ratio, min(n) / min(o), 100 * no, 100 * nn, len(o), len(n), "SLOWER" if flag else "")))
if os.path.exists(os.path.join(out, "only.txt")):
    for line in open(os.path.join(out, "only.txt")):
        program, side = line.split()
        print("| %s | (the whole program) | | | - | - | - | - | - | only %s |" % (program, side))
for key in sorted(errors):
    print("| %s | %s | error | | | | | | | |" % key)
print()
print("%d compared, %d flagged (new/old > 1 + max(noise old, noise new, %.0f %%)), %d with errors."
      % (len(set(old) & set(new)), flagged, 100 * floor, len(errors)))
EOF
}

if [ -n "$table_only" ]; then
  table "$table_only"
  exit 0
fi
[ $# = 2 ] || usage
old=$(cd "$1" && pwd) new=$(cd "$2" && pwd)

mkdir -p "$out/old" "$out/new"
: >"$out/only.txt"
if [ -z "${ZVX_BENCH_FILES:-}" ]; then
  export ZVX_BENCH_FILES=$out/ref
  [ -s "$ZVX_BENCH_FILES/f1g.txt" ] || taskset -c "$cores" python3 "$src/bench/gen_files.py" "$ZVX_BENCH_FILES" >&2
fi

# The programs both trees have (or those asked for); the others are named.
list=()
for p in $( (cd "$old/bench" && ls bench_* ; cd "$new/bench" && ls bench_*) 2>/dev/null | sort -u); do
  if [ -n "$programs" ] && [[ ",$programs," != *",$p,"* ]]; then continue; fi
  if [ -x "$old/bench/$p" ] && [ -x "$new/bench/$p" ]; then
    list+=("$p")
  else
    echo "== $p is built on one side only: not compared" >&2
    [ -x "$new/bench/$p" ] && echo "$p new" || echo "$p old"
  fi >>"$out/only.txt"
done
[ ${#list[@]} -gt 0 ] || { echo "no benchmark program in both $old/bench and $new/bench" >&2; exit 1; }
extra=("${args[@]}")
[ -n "$filter" ] && extra+=("--benchmark_filter=$filter")

{ echo "old $old"; echo "new $new"; echo "cores $cores rounds $rounds args ${extra[*]:-}"
  echo "files $ZVX_BENCH_FILES"; echo "load before: $(uptime)"; } >"$out/run.txt"
for ((r = 1; r <= rounds; r++)); do
  for p in "${list[@]}"; do
    # Old first on odd rounds, new first on even ones.
    sides=(old new)
    ((r % 2)) || sides=(new old)
    for side in "${sides[@]}"; do
      tree=$old
      [ "$side" = new ] && tree=$new
      echo "== round $r/$rounds $side $p" >&2
      taskset -c "$cores" "$tree/bench/$p" --benchmark_format=json "${extra[@]}" \
        >"$out/$side/$p.$r.json" 2>"$out/$side/$p.$r.err" || echo "   $side $p failed (see $out/$side/$p.$r.err)" >&2
    done
  done
done
echo "load after: $(uptime)" >>"$out/run.txt"
cat "$out/run.txt"
echo
table "$out" | tee "$out/table.md"
