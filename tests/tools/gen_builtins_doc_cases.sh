#!/usr/bin/env bash
# The built-ins list generator on copies of the opcode table: a row its
# pattern cannot read stops it with the row named (it once dropped such a
# row and exited 0), and the real table still gives a list.
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
mkdir -p "$work/macro"
cp "$here/macro/opcodes.h" "$work/macro/"

# case NAME SED-EXPRESSION EXPECT: EXPECT is "pass" or a text the error must hold.
case_() {
  local name=$1 edit=$2 expect=$3 out rc
  sed -e "$edit" "$here/macro/opcode_table.h" > "$work/macro/opcode_table.h"
  out=$(python3 "$here/scripts/gen_builtins_doc.py" "$work/macro/opcode_table.h" 2>&1 >/dev/null)
  rc=$?
  if [ "$expect" = pass ]; then
    [ $rc -eq 0 ] && return
    echo "FAIL $name: expected a pass, got (rc $rc): $out"
  else
    [ $rc -ne 0 ] && grep -qF -- "$expect" <<<"$out" && return
    echo "FAIL $name: expected (rc != 0) \"$expect\", got (rc $rc): $out"
  fi
  failed=1
}

case_ unchanged '' pass
# Rows the pattern cannot read, or a layer the list has no section for.
case_ main-row-with-a-stray-blank 's/^\(\s*{195, "reserved_195".*}\),$/\1 ,/' 'main table row: {195, "reserved_195"'
case_ ext-row-of-a-layer-without-a-section 's/{103, "process_interrupt", "", 0, 0, Layer::Services,/{103, "process_interrupt", "", 0, 0, Layer::Tools,/' 'layer Tools in this ext table row: {103, "process_interrupt"'
case_ row-split-over-two-lines 's/^\(\s*{195, "reserved_195", "", 0, 0,\) \(Layer::Display.*\)$/\1\n\2/' 'main table row: {195, "reserved_195"'
exit $failed
