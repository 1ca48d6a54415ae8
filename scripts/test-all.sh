#!/usr/bin/env bash
# Fresh machine to a tested tree: installs the packages, checks that no file
# includes a header of a layer above its own, then builds and runs the whole
# suite twice (a normal build and an ASan+UBSan build), then runs every fuzz
# target for a fixed number of inputs. Fails when anything fails.
#
#   bash scripts/test-all.sh                    everything
#   bash scripts/test-all.sh fuzz [TARGET...]   the fuzz targets only (all, or those named)
#
# The fuzz runs give the same answer every time, wherever the clone is: a
# fixed seed, a fixed number of inputs starting from the saved corpus (read
# in a fixed order), a fixed environment and fixed paths, and address-space
# randomization turned off for the target (libFuzzer's coverage counts stack
# depth and traced comparisons, both of which see addresses). The one
# exception is a target whose code reads the process id or the clock (the
# interpreter's, through the built-ins): its runs may part ways. Long
# fuzzing with random seeds is scripts/fuzz-long.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/fuzz-common.sh

only=${1:-all}
case $only in all|fuzz) ;; *) echo "usage: $0 [fuzz [TARGET...]]" >&2; exit 2 ;; esac
[ $# -gt 0 ] && shift

# One closing line for a CI reader, however the run ends: the install's
# time, per phase its build time, the tests passed and failed and their
# time, and the whole time.
started_all=$SECONDS
phases=()
behind=()  # process groups compiling the next phase behind a running suite
stop_behind() {
  local g
  for g in "${behind[@]}"; do kill -TERM -- "-$g" 2>/dev/null || true; done
}
closing_line() {
  local rc=$?
  stop_behind
  local verdict=passed
  [ "$rc" -eq 0 ] || verdict="FAILED (exit $rc)"
  local joined="" p
  for p in "${phases[@]}"; do joined+="${joined:+; }$p"; done
  echo "== summary: ${joined:-no phase finished}; total $((SECONDS - started_all)) s; $verdict =="
}
trap closing_line EXIT
# A run stopped by a signal failed: without these the closing line would
# see the status of the last command that finished.
trap 'exit 130' INT
trap 'exit 143' TERM

started=$SECONDS
bash scripts/install-deps.sh
phases+=("install: $((SECONDS - started)) s")

echo "== layer order =="
bash scripts/check-layers.sh

echo "== every record installed by the program =="
bash scripts/check-installs.sh

echo "== formatting =="
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

jobs=$(nproc)
# ctest's jobs, unless ZVX_TEST_JOBS says otherwise: two per core, as the X
# tests spend much of their time waiting on Xvfb, the editor and the keys'
# delays (on two cores whose neighbours were busy, four jobs ran the normal
# suite in half the time two took, and the sanitized suite a tenth faster).
test_jobs=${ZVX_TEST_JOBS:-$((jobs * 2))}

# Inputs per target, chosen so that each takes 6-17 s on one core of a busy
# 8-core machine (the runs are one process each, so a two-core machine takes
# about as long, inside the 30 s budget). Measure again when a target or its
# corpus changes much; a new target gets the default until it has its own line.
declare -A fuzz_runs=(
  [bitmap_file]=3500
  [clip_controls]=200000
  [filename]=80000
  [help_file]=80000
  [help_layout]=15000
  [heap_image]=1000000
  [ini_text]=300000
  [interp]=12000
  [lexer_file]=3000
  [line_lexer]=250000
  [lstr_fields]=200000
  [module_reader]=80000
  [picture_resource]=35000
  [plain_search]=80000
  [regex]=7000
  [selection_data]=200000
  [spell_dict]=15000
  [state_reader]=45000
  [tag_scan]=25000
  [template_records]=150000
  [text_load]=1500
  [word_list]=20000
  [xpm_convert]=24000
  [peer_list]=150000
  [x_resources]=2200
  [font_names]=80000
  [keymap_file]=100000
  [startup_text]=3000
  [help_index]=2500
  [menu_resource]=1500
  [ini_macro_vars]=15000
)
fuzz_default_runs=10000

# A test that writes "atomically" over a device node would replace it with a
# plain file; catch that here rather than in the next program that needs it.
check_devices() {
  for d in /dev/null /dev/zero /dev/full; do
    [ -c "$d" ] || { echo "$d is no longer a character device: a test replaced it"; exit 1; }
  done
}

# The next phase compiles while a suite runs: the suites spend much of their
# time waiting on Xvfb, the disk and child processes, and a two-core machine
# otherwise sits half idle through them. The compile runs at the lowest
# priority, so the tests keep the cores they ask for, in a process group of
# its own, so that a failing run stops it; its output goes to
# <dir>/compile.log and its time to <dir>/compile-seconds. A new session is
# also a new scheduling group where the kernel groups by session
# (autogroup): there a process's nice value only ranks it inside its group,
# and the group competes as an equal of the suite's unless its own nice
# value is lowered too. Without that, two compiles behind the sanitized
# suite took two thirds of the cores from it.
compile_behind() {  # <build dir> <what to run...>
  local dir=$1; shift
  mkdir -p "$dir"
  setsid bash -c 'started=$SECONDS; dir=$1; shift; renice -n 19 $$ > /dev/null
    [ ! -w /proc/$$/autogroup ] || echo 19 > /proc/$$/autogroup 2>/dev/null || true
    if "$@" > "$dir/compile.log" 2>&1; then echo $((SECONDS - started)) > "$dir/compile-seconds"
    else echo "FAILED after $((SECONDS - started))" > "$dir/compile-seconds"; exit 1; fi' _ "$dir" "$@" &
  behind+=("$!")
  compiling_pid[$dir]=$!
}
declare -A compiling_pid=()

# Waits for a compile started behind; prints its log when it failed.
# Sets `built` to the compile's own time.
finish_behind() {  # <build dir>
  local dir=$1 waited=$SECONDS
  if ! wait "${compiling_pid[$dir]}"; then
    tail -n 60 "$dir/compile.log"
    phases+=("$dir: compile $(cat "$dir/compile-seconds" 2>/dev/null || echo FAILED) s")
    exit 1
  fi
  built="$(cat "$dir/compile-seconds") s behind, then waited $((SECONDS - waited))"
}

configure_and_build() {  # <build dir> <cmake args...>
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" && cmake --build "$dir" -j "$jobs"
}

# Runs the suite with TMPDIR pointing at a fresh directory, which must be
# empty afterwards: tests keep their files in directories they remove.
# Without a compile behind it the suite's build is compiled first, here.
run_suite() {  # <build dir> <cmake args...>
  local dir=$1; shift
  local started=$SECONDS built
  if [ -n "${compiling_pid[$dir]:-}" ]; then
    finish_behind "$dir"
  else
    if ! configure_and_build "$dir" "$@"; then
      phases+=("$dir: compile FAILED after $((SECONDS - started)) s")
      exit 1
    fi
    built=$((SECONDS - started))
  fi
  [ -z "${next_behind:-}" ] || { "$next_behind"; next_behind=; }
  local scratch
  scratch=$(mktemp -d)
  chmod 755 "$scratch"  # tests that run as nobody reach their directories through it
  local rc=0
  started=$SECONDS
  (cd "$dir" && TMPDIR=$scratch ctest -j "$test_jobs" --output-on-failure --timeout 1200) | tee "$dir/ctest-last.log" || rc=$?
  # The gtest tests run a few to a ctest test (scripts/test-groups.py):
  # the line counts both.
  local tests failed runs_passed runs
  read -r tests failed runs_passed runs < <(python3 scripts/test-groups.py summary "$dir" || true) || true
  if [ -n "$runs" ]; then
    phases+=("$dir: compiled in ${built% s} s, $((tests - failed)) tests passed, $failed failed ($runs_passed of $runs ctest runs passed) in $((SECONDS - started)) s")
  else
    phases+=("$dir: compiled in ${built% s} s, no test results (ctest's log unread) in $((SECONDS - started)) s")
  fi
  [ "$rc" -eq 0 ] || exit "$rc"
  check_devices
  if [ -n "$(ls -A "$scratch")" ]; then
    echo "tests left files behind in TMPDIR:"; ls -lA "$scratch"; exit 1
  fi
  rmdir "$scratch"
}

# One target, the same way every time. Prints a summary line, or the report
# of a failure; the failing input stays in $fuzz_failures.
fuzz_ci_run() {  # <name> <runs>
  # Absolute paths, as a target may change its working directory, but the
  # same ones wherever the clone is: the lengths of the paths libFuzzer keeps
  # (the target's, the saved inputs', the corpus's, the artifacts') shape its
  # heap, and a target that reads its working directory compares its name,
  # so both steer the inputs it goes on to make. Every path reaches the clone
  # through a work directory of a fixed name (one run of the fuzz phase at a
  # time for each user).
  local name=$1 runs=$2 work=/tmp/zvx-fuzz-$(id -u)/$1 status=0 started=$SECONDS
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/tmp" "$fuzz_failures"
  ln -s "$PWD/$fuzz_build_dir/fuzz/fuzz_$name" "$work/target"
  ln -s "$PWD/$fuzz_failures" "$work/failures"
  # The saved inputs in a fixed order; new finds go to a fresh directory.
  local seeds=()
  if [ -d "fuzz/corpus/$name" ]; then
    ln -s "$PWD/fuzz/corpus/$name" "$work/saved"
    # libFuzzer takes the list's last name up to the end of the file: no newline.
    (cd fuzz/corpus/"$name" && find . -type f) | LC_ALL=C sort | sed "s|^\./|$work/saved/|" | paste -sd, - | tr -d '\n' > "$work/seeds"
    [ -s "$work/seeds" ] && seeds=(-seed_inputs=@"$work/seeds")
  fi
  # The environment too: a target may read it.
  ln -s "$PWD/fuzz/lsan-suppressions.txt" "$work/lsan-suppressions.txt"
  local env=(env -i PATH=/usr/local/bin:/usr/bin:/bin TMPDIR="$work/tmp"
             ASAN_OPTIONS="$fuzz_asan_options" UBSAN_OPTIONS="$fuzz_ubsan_options"
             LSAN_OPTIONS="${fuzz_lsan_options//"$PWD/fuzz/"/"$work/"}")
  [ -n "$symbolizer" ] && env+=(ASAN_SYMBOLIZER_PATH="$symbolizer")
  # No RSS thread and no timed allocator purge: both change what the target
  # sees from run to run. The malloc limit still catches a runaway allocation.
  # Started in the work directory: a target may read where it started.
  (cd "$work" && exec "${env[@]}" "${norandom[@]}" "$work/target" \
    -seed=1 -runs="$runs" -reload=0 -rss_limit_mb=0 -malloc_limit_mb=2048 -purge_allocator_interval=-1 \
    -timeout=25 -print_final_stats=1 -artifact_prefix="$work/failures/$name-" "${seeds[@]}" "$work/corpus" \
    > "$work/log" 2>&1) || status=$?
  if [ "$status" -ne 0 ]; then
    sed -i "s|$work/failures/|$fuzz_failures/|g" "$work/log"
    fuzz_report_failure "$name" "$work/log" "$status"
    rm -rf "$work"
    return 1
  fi
  # What two runs must agree on: inputs executed, coverage, corpus.
  local done_line
  done_line=$(grep -m1 $'\tDONE ' "$work/log" | sed -E 's/^#([0-9]+)\tDONE +/\1 inputs  /; s/ exec\/s:.*//')
  printf '%-14s %-64s (%d s)\n' "$name" "$done_line" $((SECONDS - started))
  if [ -n "$(ls -A "$work/tmp")" ]; then
    echo "!! fuzz target $name left files behind in TMPDIR:"; ls -lA "$work/tmp"
    rm -rf "$work"
    return 1
  fi
  rm -rf "$work"
}

# Line tables only (-g1): a failure's backtrace and the sanitizers' reports
# still name file and line, and each test file compiles in about a third
# less CPU time than with full debug information. Every build compiles
# with clang: on two cores it built the normal tree in 370 s where gcc took
# 930 (its precompiled header pays only in clang), and the editor the
# README's first command builds is the one the suite tests (build/, with
# the same compiler: scripts/run-editor.sh).
clang_args=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
asan_args=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1" -DZVX_SANITIZE=ON "${clang_args[@]}")
asan_behind() { compile_behind build-asan configure_and_build build-asan "${asan_args[@]}"; }
fuzz_behind() { compile_behind "$fuzz_build_dir" fuzz_build "$jobs"; }
# Behind the sanitized suite, beside the fuzz targets' compile: every source
# of the program parsed on its own (the builds compile jumbo units), with
# the sanitized build's clang and flags; its output in build-asan/solo/compile.log.
# gcc, Debian's default compiler, builds the whole tree as a plain configure
# does (Release: its warnings at -O3 differ from clang's), warnings as
# errors, behind the sanitized suite too; nothing of it is run.
gcc_args=(-DCMAKE_BUILD_TYPE=Release -DZVX_BENCH=ON -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++)
asan_suite_behind() {
  fuzz_behind
  compile_behind build-asan/solo bash scripts/check-solo.sh build-asan
  compile_behind build-gcc configure_and_build build-gcc "${gcc_args[@]}"
}
export -f configure_and_build fuzz_build
export jobs fuzz_build_dir

if [ "$only" = all ]; then
  echo "== normal build (the ASan+UBSan build compiles behind its suite: build-asan/compile.log) =="
  next_behind=asan_behind
  run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DZVX_BENCH=ON \
    "${clang_args[@]}"

  echo "== ASan+UBSan build (the fuzz targets compile behind its suite: $fuzz_build_dir/compile.log) =="
  next_behind=asan_suite_behind
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_suite build-asan "${asan_args[@]}"

  echo "== every source compiles on its own (behind the ASan+UBSan suite: build-asan/solo/compile.log) =="
  finish_behind build-asan/solo
  tail -n 1 build-asan/solo/compile.log
  phases+=("sources alone: $built")

  echo "== gcc builds the tree with warnings as errors (behind the ASan+UBSan suite: build-gcc/compile.log) =="
  finish_behind build-gcc
  phases+=("gcc build: $built")
fi

echo "== fuzz targets (seed 1, a fixed number of inputs each) =="
started=$SECONDS
if [ -n "${compiling_pid[$fuzz_build_dir]:-}" ]; then
  finish_behind "$fuzz_build_dir"
  fuzz_built=$built
elif ! fuzz_build "$jobs"; then
  phases+=("fuzz: compile FAILED after $((SECONDS - started)) s")
  exit 1
else
  fuzz_built=$((SECONDS - started))
fi
symbolizer=$(fuzz_symbolizer)
norandom=(setarch "$(uname -m)" -R)
if ! "${norandom[@]}" true 2>/dev/null; then
  echo "note: address-space randomization cannot be turned off here (setarch -R failed):" \
       "the fuzz runs will not repeat exactly"
  norandom=()
fi
targets=("$@")
[ ${#targets[@]} -gt 0 ] || mapfile -t targets < <(fuzz_targets)
# Each run is one process on one core, so the targets run side by side, one
# per core; what a run sees does not depend on its neighbours (a fixed
# number of inputs, never a time). Their lines print in name order.
failed=()
fuzz_started=$SECONDS
fuzz_out=$(mktemp -d)
declare -A running=()  # pid -> target
fuzz_reap() {
  local pid=""
  wait -n -p pid "${!running[@]}" || failed+=("${running[$pid]}")
  unset "running[$pid]"
}
for name in "${targets[@]}"; do
  [ -x "$fuzz_build_dir/fuzz/fuzz_$name" ] || { echo "no fuzz target $name"; failed+=("$name"); continue; }
  while [ ${#running[@]} -ge "$jobs" ]; do fuzz_reap; done
  fuzz_ci_run "$name" "${fuzz_runs[$name]:-$fuzz_default_runs}" > "$fuzz_out/$name" 2>&1 &
  running[$!]=$name
done
while [ ${#running[@]} -gt 0 ]; do fuzz_reap; done
for name in "${targets[@]}"; do
  if [ -f "$fuzz_out/$name" ]; then cat "$fuzz_out/$name"; fi
done
rm -rf "$fuzz_out"
phases+=("fuzz: compiled in ${fuzz_built% s} s, $((${#targets[@]} - ${#failed[@]})) targets passed, ${#failed[@]} failed in $((SECONDS - fuzz_started)) s")
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets failed: ${failed[*]} (inputs kept in $fuzz_failures/)"
  exit 1
fi
echo "all suites passed"
