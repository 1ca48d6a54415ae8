#!/usr/bin/env bash
# Fails when doc/layers.md's table of ports and the editor's wiring disagree:
# every port header `zorvex --check-wiring` lists has one row in the table
# (its first column), and the table names no other.
#
#   scripts/check-ports-table.sh <path to zorvex>
set -euo pipefail
cd "$(dirname "$0")/.."
wiring=$("$1" --check-wiring)
from_program=$(printf '%s\n' "$wiring" | awk '/^ports:/ { p = 1; next } /^[^ ]/ { p = 0 } p { print $1 }' | sort -u)
from_doc=$(awk '/^## Ports/ { p = 1; next } /^## / { p = 0 } p && /^\| `[a-z]+\/[a-z_]+_port\.h`/ { print $2 }' doc/layers.md |
  tr -d '`' | sort -u)
if [ "$from_program" != "$from_doc" ]; then
  echo "doc/layers.md's table of ports differs from the editor's wiring (< program, > doc/layers.md):"
  diff <(printf '%s\n' "$from_program") <(printf '%s\n' "$from_doc") || true
  exit 1
fi
echo "check-ports-table: $(printf '%s\n' "$from_program" | wc -l) port headers, doc/layers.md agrees"
