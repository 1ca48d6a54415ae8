#!/usr/bin/env bash
# Counts the program's state and checks per layer, from a built tree:
#
#   scripts/count-state.sh [build-dir]      (default: build)
#
# variables  namespace-scope variables in writable data (.data, .data.rel,
#            .bss, thread-local) of the layer's library, read from the
#            objects' symbol tables, so every declaration form counts once;
#            `const` objects with a run-time initializer (a const std::string)
#            sit in .bss too and are counted apart as "const-init".
# fn-statics `static` variables inside functions (Meyers singletons among
#            them), counted apart from the namespace-scope ones.
# externs    `extern` variable declarations in the layer's headers that are
#            not const or constexpr.
# resets     functions named *_reset declared in the layer's headers.
# asserts    ZVX_ASSERT, ZVX_CHECK_REPORT and assert calls in the sources.
# raw props  property ids passed as bare numbers, as scripts/name-prop-ids.py
#            --check lists them (whole tree, tests included).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
layers=(base text macro winsys display forms services app)

python3 - "$build" "${layers[@]}" <<'EOF'
import os, re, subprocess, sys
from pathlib import Path

build, layers = Path(sys.argv[1]), sys.argv[2:]
WRITABLE = re.compile(r"^\.(data|bss|tdata|tbss)(\.|$)")
SYMBOL = re.compile(r"^[0-9a-f]+ (.{6}O) (\S+)\s+[0-9a-f]+ (.+)$")


def sources(layer, exts):
    return [p for p in Path(layer).rglob("*") if p.suffix in exts]


def objects(layer):
    lib = build / layer / f"libzvx_{layer}.a"
    out = subprocess.run(["objdump", "-t", "-C", str(lib)], capture_output=True, text=True, check=True).stdout
    names, member = set(), ""
    for line in out.splitlines():
        if line.endswith(".o") or ".o:" in line and "file format" in line:
            member = line.split(":")[0]
        m = SYMBOL.match(line)
        if not m or not WRITABLE.match(m.group(2)) or m.group(2).startswith(".data.rel.ro"):
            continue
        name = m.group(3).strip()
        if name.startswith(("guard variable", "vtable", "typeinfo", ".hidden DW.ref.")):
            continue
        # a file-local symbol is its object's own; the same name in two
        # objects is two variables
        names.add((member if m.group(1)[0] == "l" else "", name))
    return names


def declared_const(layer, name):
    bare = re.escape(name.split("::")[-1])
    # at namespace scope: unindented, as the sources are formatted
    decl = re.compile(r"^(static |inline |extern )*const\b[^;(){}=]*\b" + bare + r"\s*(=|\{|;|\[)", re.M)
    return any(decl.search(p.read_text(errors="replace")) for p in sources(layer, {".cpp", ".h"}))


EXTERN = re.compile(r"^\s*extern\s+(?!\"C\")(?!const\b)(?!constexpr\b)[^;(]*;", re.M)
RESET = re.compile(r"^\s*[\w:<>]+\s+(\w+_reset)\s*\(", re.M)
ASSERT = re.compile(r"\b(ZVX_ASSERT|ZVX_CHECK_REPORT|assert)\s*\(")

rows, total = [], [0] * 7
for layer in layers:
    names = objects(layer)
    fn_statics = {n for n in names if ")::" in n[1].replace("(anonymous namespace)::", "")}
    namespace = names - fn_statics
    const_init = {n for n in namespace if declared_const(layer, n[1])}
    if os.environ.get("COUNT_STATE_LIST"):
        for what, found in (("const-init", const_init), ("variables", namespace - const_init), ("fn-statics", fn_statics)):
            print(layer, what + ":", " ".join(sorted(n[1] for n in found)))
    headers = sources(layer, {".h"})
    code = sources(layer, {".cpp", ".h"})
    externs = sum(len(EXTERN.findall(p.read_text(errors="replace"))) for p in headers)
    resets = sorted({m for p in headers for m in RESET.findall(p.read_text(errors="replace"))})
    asserts = sum(len([m for m in ASSERT.finditer(p.read_text(errors="replace"))]) for p in code
                  if p.name != "check.h")
    row = [len(namespace) - len(const_init), len(const_init), len(fn_statics), externs, len(resets), asserts]
    rows.append((layer, row, resets))
    total = [a + b for a, b in zip(total, row + [0])]

print(f"{'layer':10}{'variables':>10}{'const-init':>11}{'fn-statics':>11}{'externs':>9}{'resets':>8}{'asserts':>9}")
for layer, row, _ in rows:
    print(f"{layer:10}" + "".join(f"{v:>{w}}" for v, w in zip(row, (10, 11, 11, 9, 8, 9))))
print(f"{'total':10}" + "".join(f"{v:>{w}}" for v, w in zip(total, (10, 11, 11, 9, 8, 9))))
for layer, _, resets in rows:
    if resets:
        print(f"resets in {layer}: {' '.join(resets)}")
check = subprocess.run(["python3", "scripts/name-prop-ids.py", "--check"], capture_output=True, text=True)
raw = [l for l in check.stdout.splitlines() if l.strip()]
print(f"raw-number property ids: {len(raw)}")
EOF
