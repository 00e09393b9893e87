#!/usr/bin/env python3
"""The C interface is the engine's outer edge: no code of the engine calls an
exported function.  Each exported function (declared with TABKIT_API in tabkit.h)
only translates its arguments and result around a C++ body that internal callers
use directly.

Two checks, both must hold:
  * in the sources (table/src), every mention of an exported name is its own
    definition (a `TABKIT_API ... Name(` line); anything else is a call, whether from
    internal code or from another exported function;
  * in the compiled objects given after --objects, no object needs an exported name
    from elsewhere (`nm -u`), which also catches calls the source scan cannot see
    (through macros, say).

Usage: c_edge_check.py <source root> [--objects <object files...>]
"""
import pathlib
import re
import subprocess
import sys

# Calls still waiting for a change elsewhere: file (relative to the source root)
# and exported name.  Keep empty.
ALLOWED = set()


def strip_comments_and_literals(text):
    """The text with comments removed and string and character literals emptied,
    newlines kept so that line numbers still hold."""
    out = []
    i, n = 0, len(text)
    while i < n:
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif text[i] in "\"'":
            quote, j = text[i], i + 1
            while j < n and text[j] != quote and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(quote * 2)
            i = j + 1
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def exported_names(header):
    text = strip_comments_and_literals(header.read_text())
    text = re.sub(r"^[ \t]*#.*$", "", text, flags=re.M)
    return set(re.findall(r"\bTABKIT_API\b[^;{(]*?\b([A-Za-z_]\w*)\s*\(", text))


# What comes before the name in a declaration: a type, perhaps with a pointer mark.
DECLARATION_HEAD = re.compile(r"(?<![\w:])(?!(?:return|else|case|throw|co_return)\b)[A-Za-z_]\w*\s*[*&]?\s*$")


def source_calls(root, names):
    """(file, line, name) of every mention of an exported name in table/src that is
    not its definition.  A member or a qualified name (`x.Name(`, `ns::Name(`) is
    another function; `::Name(` is the exported one."""
    found = []
    mention = re.compile(r"(?<![\w.>])(::)?\b(" + "|".join(sorted(names)) + r")\s*\(")
    for path in sorted((root / "table/src").rglob("*")):
        if path.suffix not in (".cpp", ".h"):
            continue
        text = strip_comments_and_literals(path.read_text())
        for m in mention.finditer(text):
            if m.group(1) is None and re.search(r"\w::$", text[: m.start()]):
                continue
            statement_start = max(text.rfind(c, 0, m.start()) for c in ";{}") + 1
            head = text[statement_start : m.start()]
            if re.search(r"\bTABKIT_API\b", head):
                continue  # the definition
            if DECLARATION_HEAD.search(head):
                continue  # a function of the same name in a namespace, declared or defined
            rel = str(path.relative_to(root))
            if (rel, m.group(2)) in ALLOWED:
                continue
            found.append((rel, text.count("\n", 0, m.start()) + 1, m.group(2)))
    return found


def object_calls(objects, names):
    found = []
    for obj in objects:
        out = subprocess.run(["nm", "-u", obj], check=True, capture_output=True, text=True).stdout
        for line in out.splitlines():
            symbol = line.split()[-1].split("@")[0]
            if symbol in names:
                found.append((obj, symbol))
    return found


def main(argv):
    root = pathlib.Path(argv[1])
    objects = argv[argv.index("--objects") + 1 :] if "--objects" in argv else []
    names = exported_names(root / "table/include/tabkit.h")
    if len(names) < 100:
        print(f"only {len(names)} exported names found in tabkit.h: the scan is broken")
        return 1
    failures = 0
    for rel, line, name in source_calls(root, names):
        print(f"{rel}:{line}: calls the exported {name}")
        failures += 1
    allowed_names = {name for _, name in ALLOWED}
    for obj, name in object_calls(objects, names):
        if name in allowed_names and any(pathlib.Path(f).stem in obj for f, n in ALLOWED if n == name):
            continue
        print(f"{obj}: needs the exported {name}")
        failures += 1
    if objects == [] and "--objects" in argv:
        print("no object files given")
        return 1
    print(f"{len(names)} exported names, {len(objects)} objects, {failures} calls from inside")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
