#!/usr/bin/env python3
"""Fails when README.md names a macro command that the help's command list lacks.

A word README writes in backticks is a command when macros/default.e
defines a command of that name (names compare without case, `-` equal to
`_`). The help's list is the table after "Commands one can type:" in
macros/zorvex.hsrc.

usage: check-help-commands.py [SOURCE_DIR]
"""
import pathlib
import re
import sys


def norm(name):
    return name.lower().replace("_", "-")


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    readme = (root / "README.md").read_text(encoding="utf-8")
    macros = (root / "macros/default.e").read_text(encoding="latin-1")
    help_src = (root / "macros/zorvex.hsrc").read_text(encoding="latin-1")

    commands = {norm(m.group(1)) for m in re.finditer(r'^command\s+([^\s("]+)', macros, re.M)}
    start = help_src.find("Commands one can type:")
    end = help_src.find("{p 0}", start)
    if start < 0 or end < 0:
        print("check-help-commands: the help's command list was not found in macros/zorvex.hsrc")
        return 1
    listed = {norm(m.group(1)) for m in re.finditer(r"\{f 3\}([^\s{]+)", help_src[start:end])}

    named = {}
    for m in re.finditer(r"`([^`\n]+)`", readme):
        words = m.group(1).split()
        if words and norm(words[0]) in commands:
            named.setdefault(norm(words[0]), words[0])
    missing = sorted(spelt for key, spelt in named.items() if key not in listed)
    if missing:
        print("README.md names commands the help's command list (macros/zorvex.hsrc) lacks: " + ", ".join(missing))
        return 1
    print(f"check-help-commands: the help lists all {len(named)} commands README.md names")
    return 0


if __name__ == "__main__":
    sys.exit(main())
