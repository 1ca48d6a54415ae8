#!/usr/bin/env bash
# bench/compare.sh -b DIR uses an existing build as it is configured: it
# never runs CMake's configure there (which would rewrite the owner's
# options, as -DZVX_TESTS=OFF did to the test command's build), and it
# refuses a build without the benchmarks. Small stand-in trees hold only
# a cache, so nothing is built.
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# case NAME BENCH EXPECT: a tree whose cache says ZVX_BENCH:BOOL=BENCH;
# EXPECT is a text the script's output must hold.
case_() {
  local name=$1 bench=$2 expect=$3 tree=$work/$1
  mkdir -p "$tree"
  printf 'CMAKE_BUILD_TYPE:STRING=RelWithDebInfo\nZVX_TESTS:BOOL=ON\nZVX_BENCH:BOOL=%s\n' "$bench" > "$tree/CMakeCache.txt"
  cp "$tree/CMakeCache.txt" "$work/$name.before"
  local out
  out=$(bash "$here/bench/compare.sh" -b "$tree" -j loop -n 1 2>&1)
  if ! cmp -s "$tree/CMakeCache.txt" "$work/$name.before" || [ -e "$tree/CMakeFiles" ]; then
    echo "FAIL $name: the build's configuration was changed"; failed=1
  fi
  if [[ $out != *"$expect"* ]]; then
    echo "FAIL $name: expected '$expect' in:"; echo "$out" | tail -5; failed=1
  fi
}

case_ without-benchmarks OFF "configured without -DZVX_BENCH=ON"
case_ with-benchmarks ON "building the benchmarks in $work/with-benchmarks (its own options)"
out=$(bash "$here/bench/compare.sh" -b "$work/none" -j nosuchrow 2>&1)
[[ $out == *"no row named 'nosuchrow'"* && ! -e $work/none ]] || { echo "FAIL unknown row: $out"; failed=1; }

[ "$failed" = 0 ] && echo "compare.sh cases passed"
exit "$failed"
