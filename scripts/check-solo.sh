#!/usr/bin/env bash
# Every source of the program compiles on its own. The builds compile
# sources in jumbo units (cmake/zvx.cmake), where a file that forgot an
# include, or meets an X macro before the header that takes it away, still
# compiles because a file before it in the unit did the work. Here each
# source of the layers (and tools/, or the folders named) is parsed alone
# (-fsyntax-only) by the compiler and with the flags its target compiles
# with in the given build (taken from its compile_commands.json, the jumbo
# unit's for a file inside one), one compiler per core. The first file of a
# unit, and a file outside any, the build itself compiles alone. test-all.sh
# checks the sanitized build, as clang parses in less time than gcc.
#
#   scripts/check-solo.sh <build dir> [folder...]
#
# Exit 1 when a source fails, with the compiler's messages for each one.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: scripts/check-solo.sh <build dir> [folder...]}
shift
folders=("$@")
[ ${#folders[@]} -gt 0 ] || folders=(base text macro winsys display forms services app tools)
[ -f "$build/compile_commands.json" ] || { echo "no $build/compile_commands.json: configure the build first"; exit 1; }
jobs=${ZVX_SOLO_JOBS:-$(nproc)}

# Xlib's None is a macro that breaks our enumerators of that name unless
# winsys/xlib.h takes it away: the window system includes X through it alone.
if direct=$(git grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*<X11/' -- 'winsys/*' ':!winsys/xlib.h'); then
  echo "$direct"
  echo "winsys includes X headers through winsys/xlib.h only"
  exit 1
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# One line per source: the clang command that parses it alone.
python3 - "$build" "$out/commands" "${folders[@]}" <<'PY'
import json, os, re, shlex, subprocess, sys

build, listing, folders = sys.argv[1], sys.argv[2], sys.argv[3:]
root = os.getcwd()
flags = {}  # absolute source path -> the compiler and flags of its target
for entry in json.load(open(os.path.join(build, "compile_commands.json"))):
    args = entry.get("arguments") or shlex.split(entry["command"])
    kept, skip = [args[0]], False
    for a in args[1:]:
        if skip:
            skip = False
        elif a in ("-o", "-c", "-MF", "-MT", "-MQ"):
            skip = True
        elif a not in ("-MD", "-MMD") and a != entry["file"]:
            kept.append(a)
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    # A jumbo unit names its sources as includes of their absolute paths.
    # The build compiles its first source as good as alone, and every file
    # outside a unit alone: those need no second parse.
    if "/Unity/unity_" in path and os.path.exists(path):
        members = re.findall(r'^#include "([^"]+)"', open(path).read(), re.M)
        for m in members[:1]:
            flags.setdefault(os.path.normpath(m), None)
        for m in members[1:]:
            flags.setdefault(os.path.normpath(m), kept)
    else:
        flags.setdefault(path, None)
sources = subprocess.run(["git", "ls-files", "-z", "--"] + [f"{f}/*.cpp" for f in folders],
                         capture_output=True, text=True, check=True).stdout.split("\0")
missing, built_alone = [], 0
with open(listing, "w") as out:
    for s in filter(None, sources):
        key = os.path.join(root, s)
        if key not in flags:
            missing.append(s)
            continue
        f = flags[key]
        if f is None:
            built_alone += 1
            continue
        out.write(shlex.join(f[:1] + ["-fsyntax-only"] + f[1:] + [s]) + "\n")
for s in missing:
    print(f"{s}: not compiled in {build} (no flags to check it with)")
print(f"{built_alone} sources the build compiles alone already")
sys.exit(1 if missing else 0)
PY

# Each command's messages go to a file of its own; a failure leaves its name.
count=$(wc -l < "$out/commands")
export out
xargs -P "$jobs" -d '\n' -I{} bash -c 'cmd=$1; src=${cmd##* }; log=$out/${src//\//%}
  eval "$cmd" > "$log" 2>&1 && rm -f "$log"' _ {} < "$out/commands" || true
failed=$(find "$out" -name '*.cpp' | wc -l)
for log in "$out"/*.cpp; do
  [ -e "$log" ] || continue
  echo "== $(basename "$log" | tr % /) does not compile on its own:"
  head -n 30 "$log"
done
echo "$count sources parsed alone, $failed failed"
[ "$failed" -eq 0 ]
