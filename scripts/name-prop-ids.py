#!/usr/bin/env python3
"""Names the property ids that code passes as bare numbers.

A call of a function that takes a property id (prop_get_field(b, 39), ...)
with a number for the id gets the id's name from forms/prop_table.h instead
(prop_get_field(b, Prop::Width)). The names come from the rows' names, as
the Prop enum takes them.

    scripts/name-prop-ids.py           rewrites the code, tests included
    scripts/name-prop-ids.py --check   lists what it would rewrite; exit 1 if any
"""
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

# The functions that take a property id, and the index of that argument.
ID_ARGUMENT = {
    "prop_get_field": 1, "prop_set_field": 1, "prop_field_value": 1, "prop_record": 0,
    "ctl_prop": 1, "ctl_prop_set": 1,
    "prop_get_by_handle": 2, "prop_set_by_handle": 2, "prop_get_int_by_handle": 2,
    "prop_get_number_by_handle": 2, "prop_get_cstr_by_handle": 2, "prop_set_int_by_handle": 2,
    "prop_set_cstr_by_handle": 2, "prop_block_set_string": 1, "prop_block_string": 1,
    "tpl_is_string_prop": 1, "tpl_string": 1, "tpl_set_string": 1, "tpl_update_string": 1,
    "prop": 1,  # the forms' short readers of one object's property
}
# Where the code is: the tests name the properties they set and read as the
# code does.
FOLDERS = ("base", "text", "macro", "winsys", "display", "forms", "services", "app", "tools", "bench", "fuzz", "tests")
CALL = re.compile(r"\b(" + "|".join(ID_ARGUMENT) + r")\(")
DECLARATION = re.compile(r"\s*(constexpr |inline |static )*[\w:<>]+[&* ]+")


def property_names():
    rows = re.findall(r'^\s*[A-Za-z]+\((\d+),.*"([a-z0-9-]*)"\),?$',
                      (ROOT / "forms/prop_table.h").read_text(), re.M)
    return {int(i): "".join(w.capitalize() for w in n.split("-")) for i, n in rows if n}


def arguments(text, start):
    """(begin, end) of each top-level argument of the call whose '(' ends at start."""
    spans, depth, begin = [], 0, start
    for i in range(start, len(text)):
        c = text[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            if depth == 0:
                spans.append((begin, i))
                return spans
            depth -= 1
        elif c == "," and depth == 0:
            spans.append((begin, i))
            begin = i + 1
    return spans


def rewrites(text, names):
    for m in CALL.finditer(text):
        before = text[text.rfind("\n", 0, m.start()) + 1:m.start()]
        if DECLARATION.fullmatch(before) and before.split()[0] not in ("return", "else", "case", "do"):
            continue  # the function's own declaration or definition
        spans = arguments(text, m.end())
        k = ID_ARGUMENT[m.group(1)]
        if k >= len(spans):
            continue
        a, b = spans[k]
        arg = text[a:b]
        if arg.strip().isdigit() and int(arg) in names:
            lead = arg[:len(arg) - len(arg.lstrip())]
            yield a, b, lead + "Prop::" + names[int(arg)]


def main():
    check = "--check" in sys.argv[1:]
    names = property_names()
    listed = sorted(p for folder in FOLDERS for p in (ROOT / folder).rglob("*") if p.suffix in (".cpp", ".h"))
    found = 0
    for path in listed:
        name = str(path.relative_to(ROOT))
        if name == "forms/prop_table.h":
            continue
        text = path.read_text()
        edits = list(rewrites(text, names))
        found += len(edits)
        for a, b, new in edits if check else []:
            print(f"{name}:{text.count(chr(10), 0, a) + 1}: {text[a:b].strip()} -> {new.strip()}")
        if edits and not check:
            for a, b, new in reversed(edits):
                text = text[:a] + new + text[b:]
            path.write_text(text)
    print(f"{found} property ids given as numbers", file=sys.stderr)
    return 1 if check and found else 0


if __name__ == "__main__":
    sys.exit(main())
