#!/usr/bin/env python3
"""Every C++ source of the tree as .clang-format lays it out.

Usage: format_check.py CLANG_FORMAT [ROOT]
Prints the files the formatter would change, with the first lines it would
change in each, and exits 1 when there is any. The layout differs between
clang-format's major versions: with another than the one the tree was
formatted with (KNOWN_MAJOR), it says so and exits 77 (skipped).
Hand-laid tables of data sit between "// clang-format off" and "on".
"""
import pathlib
import re
import subprocess
import sys

KNOWN_MAJOR = 14
FOLDERS = ("src", "tests", "bench", "fuzz")

tool = sys.argv[1]
root = pathlib.Path(sys.argv[2] if len(sys.argv) > 2 else pathlib.Path(__file__).resolve().parents[2])
version = subprocess.run([tool, "--version"], capture_output=True, text=True).stdout
major = re.search(r"version (\d+)", version)
if not major or int(major.group(1)) != KNOWN_MAJOR:
    print(f"skipped: the tree is laid out by clang-format {KNOWN_MAJOR}, this is: {version.strip().splitlines()[0] if version.strip() else tool}")
    sys.exit(77)

files = sorted(p for folder in FOLDERS for p in (root / folder).rglob("*")
               if p.suffix in (".cpp", ".h") and p.is_file())
# One run over all files: --dry-run names each place it would change.
run = subprocess.run([tool, "--dry-run", f"--style=file:{root / '.clang-format'}"] + [str(p) for p in files],
                     capture_output=True, text=True)
places = {}
for line in run.stderr.splitlines():
    m = re.match(r"(.+?):(\d+):\d+: (?:warning|error): code should be clang-formatted", line)
    if m: places.setdefault(m.group(1), m.group(2))
if run.returncode != 0 and not places:
    print(run.stderr)
    sys.exit(1)
changed = [f"{pathlib.Path(f).relative_to(root)}:{n}: not as .clang-format lays it out"
           " (git clang-format, or clang-format -i on the file)" for f, n in places.items()]
print("\n".join(changed) if changed else f"{len(files)} files as .clang-format lays them out")
sys.exit(1 if changed else 0)
