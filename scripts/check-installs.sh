#!/usr/bin/env bash
# Every install function a layer declares must have a caller in the
# program's own sources (a .cpp of a layer or of app/, its definition not
# counted). One that only tests call leaves the shipped editor on the
# default record made for test programs.
set -euo pipefail
cd "$(dirname "$0")/.."
layers=(base text macro winsys display forms services app)
python3 - "${layers[@]}" <<'PY'
import re, sys
from pathlib import Path

layers = sys.argv[1:]
headers = [p for l in layers for p in Path(l).rglob("*.h")]
sources = [p for l in layers for p in Path(l).rglob("*.cpp")]
decl = re.compile(r"^\s*(?:inline\s+)?void\s+(\w+_install)\s*\(", re.M)
names = sorted({m for h in headers for m in decl.findall(h.read_text(errors="replace"))})
texts = {p: p.read_text(errors="replace") for p in sources}
missing = []
for name in names:
    call = re.compile(r"\b" + name + r"\s*\(")
    definition = re.compile(r"^\s*void\s+" + name + r"\s*\([^)]*\)\s*\{", re.M)
    if not any(len(call.findall(t)) > len(definition.findall(t)) for t in texts.values()):
        missing.append(name)
for name in missing:
    print(f"{name}: no caller in the program (only tests install it)")
print(f"{len(names)} install functions, {len(missing)} without a caller in the program")
sys.exit(1 if missing else 0)
PY
