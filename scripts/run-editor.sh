#!/usr/bin/env bash
# Fresh machine to a running editor: installs the packages, builds the editor
# with the files it finds beside itself and the programs it runs (not the
# tests, demos or benchmarks), starts zorvex with those programs on its PATH.
# It builds in the checkout but starts the editor where it was run from, so
# the names given resolve as the user typed them, and so do the editor's own
# opens, saves, programs and recovery copies.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
# Nothing is installed or built for an editor that could not show itself.
if [ -z "${DISPLAY:-}" ]; then
  echo "run-editor.sh: DISPLAY is not set: run it from a session on an X display"
  exit 1
fi
bash "$src/scripts/install-deps.sh"
# clang, as the test command builds build/ with it: the two share the tree.
cmake -S "$src" -B "$src/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
cmake --build "$src/build" -j "$(nproc)" --target zorvex
# The editor looks for zvxwait (a program typed in the command line runs in
# an xterm through it) and zozu (a macro source newer than its module)
# along PATH.
export PATH="$src/build/tools/zvxwait:$src/build/tools/zozu:$PATH"
exec "$src/build/app/zorvex" "$@"
