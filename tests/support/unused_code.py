#!/usr/bin/env python3
"""Leftovers the compiler does not see: functions declared in a header of
src/ that nothing calls, and project headers a file includes but does not
use. (Functions in a file's unnamed namespace, unused variables and
parameters are the compiler's: -Wall -Wextra.)

Usage: unused_code.py [ROOT]   (ROOT: the source tree, default: this one)
Prints one line per finding and exits 1 when there is any.

Kept simple, so that it never cries wolf (it may miss a leftover):
- A function declared in src/**/*.h is used when its name appears in src/,
  tests/, bench/ or fuzz/ other than where it is declared or defined (a
  line that begins, in column 0, with a type and the name). Overrides (the
  toolkit calls them), constructors, destructors, operators and deleted
  functions are left out; a name shared with anything else counts as used.
- A "project/header.h" include is unused when the file names nothing the
  header declares (types, functions, constants, macros), nor anything of
  the project headers that one includes. A file's own header and the includes
  of tests/ (whose fixture headers gather what the tests use) are not
  checked.
Toolkit and library headers are not checked: a call through a returned
pointer (clipboard()->setText) needs a header whose class it never names.
"""
import bisect
import collections
import itertools
import pathlib
import re
import sys

ROOT = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2])
FOLDERS = ("src", "tests", "bench", "fuzz")

# Declared on purpose without a caller, each with its reason. An entry that
# no longer applies is reported, so that the list only shrinks.
KEPT = {
    "OnQueryDragIcon": "a handler the program's document names; no Linux window manager asks for it",
}

COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)
# Strings, but not the names of included files.
STRING = re.compile(r'^([ \t]*#[ \t]*include[^\n]*)|"(?:\\.|[^"\\\n])*"', re.M)
INCLUDE = re.compile(r'^#include\s+"([^"]+)"', re.M)
NOT_NAMES = {"if", "for", "while", "switch", "return", "sizeof", "decltype", "static_assert", "alignof",
             "noexcept", "operator", "catch", "defined", "explicit", "const", "int", "void", "bool",
             "double", "char", "auto", "template", "typename", "override", "default", "delete"}
# A declaration's head: a type, then the name and the opening parenthesis,
# on one line.
DECLARATION_HEAD = re.compile(
    r"^[ \t]*(?:(?:virtual|static|inline|constexpr|explicit|friend|\[\[nodiscard\]\])[ \t]+)*"
    r"(?:[\w:<>,]+[ \t*&]+)+(~?\w+)[ \t]*\(", re.M)


def declarations_in(text):
    """(name, what follows the parameter list up to ; or {, offset) of each
    function a header's text declares."""
    for m in DECLARATION_HEAD.finditer(text):
        depth, i = 1, m.end()
        while i < len(text) and depth:
            depth += {"(": 1, ")": -1}.get(text[i], 0)
            i += 1
        end = min((j for j in (text.find(";", i), text.find("{", i)) if j >= 0), default=len(text))
        yield m.group(1), text[i:end], m.start(1)


def read_sources():
    code = {}
    for folder in FOLDERS:
        for path in sorted((ROOT / folder).rglob("*")):
            if path.suffix in (".h", ".cpp"):
                text = path.read_text(encoding="utf-8", errors="replace")
                text = COMMENT.sub(lambda m: re.sub(r"[^\n]", " ", m.group()), text)
                code[path] = STRING.sub(lambda m: m.group(1) or '""', text)
    return code


def index_names(code, wanted):
    """The places (file, line number, line) where each wanted name appears."""
    where = collections.defaultdict(list)
    identifier = re.compile(r"\b[A-Za-z_]\w*")
    for path, text in code.items():
        lines = text.split("\n")
        starts = list(itertools.accumulate((len(line) + 1 for line in lines), initial=0))
        for m in identifier.finditer(text):
            if m.group() in wanted:
                number = bisect.bisect_right(starts, m.start())
                where[m.group()].append((path, number, lines[number - 1]))
    return where


def is_definition(path, line, name):
    return path.suffix == ".cpp" and re.match(r"[\w:<>,*& ]*\b%s\s*\(" % re.escape(name), line) is not None \
        and re.match(r"\s", line) is None


def unused_functions(code):
    declarations = []
    for header in (p for p in code if p.suffix == ".h" and p.is_relative_to(ROOT / "src")):
        text = code[header]
        for name, tail, offset in declarations_in(text):
            if name in NOT_NAMES or name.startswith("~") or "override" in tail or "delete" in tail:
                continue
            declarations.append((header, name, text.count("\n", 0, offset) + 1))
    seen = {name for _, name, _ in declarations}
    where = index_names(code, seen)
    findings = []
    for header, name, line in declarations:
        used = any(not (path == header and number == line) and not is_definition(path, text_line, name)
                   for path, number, text_line in where[name])
        if not used and name not in KEPT:
            findings.append(f"{header.relative_to(ROOT)}:{line}: {name} is declared, but nothing calls it")
        elif used and name in KEPT:
            findings.append(f"{name} is called now: take it off KEPT in {pathlib.Path(__file__).name}")
    for name in KEPT.keys() - seen:
        findings.append(f"{name} is no longer declared: take it off KEPT in {pathlib.Path(__file__).name}")
    return findings


def names_declared_in(text):
    names = set(re.findall(r"\b(?:class|struct|enum(?:\s+class)?|union)\s+(\w+)", text))
    names |= set(re.findall(r"^\s*#\s*define\s+(\w+)", text, re.M))
    names |= set(re.findall(r"\busing\s+(\w+)\s*=", text))
    names |= {name for name, _, _ in declarations_in(text)}
    names |= set(re.findall(r"\b(?:constexpr|const|extern)\s+[\w:<>]+[\s*&]+(\w+)\s*(?:=|\{|\[|;)", text))
    for body in re.findall(r"\benum\b[^{;]*\{([^}]*)\}", text):
        names |= set(re.findall(r"(?:^|,)\s*(\w+)", body))
    return names - NOT_NAMES


def unused_includes(code):
    findings = []
    own = {}

    def header_of(path, name):
        return next((h for h in (ROOT / "src" / name, path.parent / name) if h in code), None)

    def offered(header, seen):
        """Names the header declares, and those of the project headers it
        includes: a file may lean on an include for what that one brings."""
        if header in seen:
            return set()
        seen.add(header)
        if header not in own:
            own[header] = names_declared_in(code[header])
        names = set(own[header])
        for m in INCLUDE.finditer(code[header]):
            inner = header_of(header, m.group(1))
            if inner is not None:
                names |= offered(inner, seen)
        return names

    for path, text in code.items():
        if path.is_relative_to(ROOT / "tests"):
            continue  # a test's fixture header gathers what its tests use
        if not INCLUDE.sub("", COMMENT.sub("", text)).strip().replace("#pragma once", "").strip():
            continue  # an umbrella header: including is all it does
        used = set(re.findall(r"\b\w+\b", INCLUDE.sub("", text)))
        for m in INCLUDE.finditer(text):
            header = header_of(path, m.group(1))
            if header is None or header.suffix != ".h" or header.stem == path.stem:
                continue
            if not offered(header, set()) & used:
                line = text.count("\n", 0, m.start()) + 1
                findings.append(f"{path.relative_to(ROOT)}:{line}: includes \"{m.group(1)}\" but uses none of its names")
    return findings


def main():
    code = read_sources()
    findings = unused_functions(code) + unused_includes(code)
    for f in findings:
        print(f)
    if findings:
        print(f"{len(findings)} leftovers: remove them (or, when kept on purpose, list them in KEPT with the reason)",
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
