#!/usr/bin/env bash
# The layer check on small trees made for each case: what it rejects (an
# Xlib include outside winsys, directly or through a winsys header; a
# forward declaration of a higher layer's type; an include that reaches up)
# and what it lets through (Xlib inside winsys and in tests, a type of a
# lower layer declared ahead).
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# case NAME EXPECT FILE=CONTENT...: EXPECT is "pass" or a text the report
# must hold (and the check must fail).
case_() {
  local name=$1 expect=$2
  shift 2
  local tree=$work/$name
  mkdir -p "$tree/scripts" "$tree/cmake"
  cp "$here/scripts/check-layers.sh" "$tree/scripts/"
  cp "$here/cmake/layers.txt" "$tree/cmake/"
  local spec
  for spec in "$@"; do
    mkdir -p "$tree/$(dirname "${spec%%=*}")"
    printf '%b\n' "${spec#*=}" > "$tree/${spec%%=*}"
  done
  local out rc
  out=$(bash "$tree/scripts/check-layers.sh" 2>&1)
  rc=$?
  if [ "$expect" = pass ]; then
    [ $rc -eq 0 ] && return
    echo "FAIL $name: expected a pass, got (rc $rc):"; echo "$out"
  else
    [ $rc -ne 0 ] && grep -qF -- "$expect" <<<"$out" && return
    echo "FAIL $name: expected (rc != 0) \"$expect\", got (rc $rc):"; echo "$out"
  fi
  failed=1
}

x='#include <X11/Xlib.h>'
case_ x_in_display 'display/a.cpp:1: includes Xlib, which stays inside winsys' "display/a.cpp=$x"
case_ x_in_base 'base/a.h:2: includes Xlib' "base/a.h=// a\n$x"
case_ x_through_winsys_header 'forms/b.cpp:1: includes "winsys/p.h", which reaches Xlib (winsys/p.h -> <X11/...>)' \
  "winsys/p.h=$x" 'forms/b.cpp=#include "winsys/p.h"'
case_ x_through_two_headers 'app/c.cpp:1: includes "winsys/q.h", which reaches Xlib (winsys/q.h -> winsys/p.h -> <X11/...>)' \
  "winsys/p.h=$x" 'winsys/q.h=#include "winsys/p.h"' 'app/c.cpp=#include "winsys/q.h"'
case_ x_inside_winsys pass "winsys/p.h=$x" 'winsys/q.cpp=#include "winsys/p.h"' "winsys/r.cpp=$x"
case_ x_in_tests_and_tools pass "winsys/p.h=$x" "tests/forms/t.cpp=$x\n#include \"winsys/p.h\"" "tools/u.cpp=$x" \
  "bench/v.cpp=$x" "fuzz/w.cpp=$x"
case_ public_winsys_header pass 'winsys/ids.h=using XfXid = unsigned long;' 'display/d.cpp=#include "winsys/ids.h"'
case_ higher_type_ahead 'text/f.h:2: declares Foo ahead, a type of display, but text may use only: base' \
  'display/foo.h=struct Foo {\n  int a;\n};' 'text/f.h=#pragma once\nstruct Foo;  // the display'"'"'s'
case_ winsys_type_ahead_in_macro 'macro/m.h:1: declares XfWin ahead, a type of winsys' \
  'winsys/w.h=struct XfWin {};' 'macro/m.h=struct XfWin;'
case_ lower_type_ahead pass 'text/bar.h=struct Bar {\n};' 'display/g.h=struct Bar;' 'forms/h.h=class Bar;'
case_ own_type_ahead pass 'base/lstr.h=struct LStr {\n};' 'base/heap.h=struct LStr;'
case_ namespaced_own_type pass 'base/wild.cpp=namespace wild {\nstruct Program {\n};\n}' 'base/wild.h=namespace wild {\nstruct Program;\n}'
case_ test_type_does_not_count pass 'tests/macro/t.cpp=struct Program {\n};' 'base/wild.h=struct Program;'
case_ include_up 'text/u.cpp:1: includes "display/foo.h" (display), but text may use only: base' \
  'display/foo.h=struct Foo {};' 'text/u.cpp=#include "display/foo.h"'
exit $failed
