#!/usr/bin/env bash
# Fresh machine to a running editor: installs the packages, builds the editor
# with the files it finds beside itself and the programs it runs (not the
# tests, demos or benchmarks), starts zorvex with those programs on its PATH.
set -euo pipefail
cd "$(dirname "$0")/.."
# Nothing is installed or built for an editor that could not show itself.
if [ -z "${DISPLAY:-}" ]; then
  echo "run-editor.sh: DISPLAY is not set: run it from a session on an X display" >&2
  exit 1
fi
bash scripts/install-deps.sh
# clang, as the test command builds build/ with it: the two share the tree.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
cmake --build build -j "$(nproc)" --target zorvex
# The editor looks for zvxwait (a program typed in the command line runs in
# an xterm through it) and zozu (a macro source newer than its module)
# along PATH.
export PATH="$PWD/build/tools/zvxwait:$PWD/build/tools/zozu:$PATH"
exec build/app/zorvex "$@"
