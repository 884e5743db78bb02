#!/usr/bin/env bash
# Makes docs/screenshot.png from the real window: starts the release build on
# a virtual X display with fixed inputs (a fresh settings file), presses the
# calculate button and captures the window.
# Usage: scripts/screenshot.sh [BUILD-DIR]   (default build/release, built first)
# SCREENSHOT_DISPLAY chooses the virtual display number (default 99).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
if [ $# -eq 0 ]; then
  cmake --preset release > /dev/null
  cmake --build --preset release > /dev/null
fi
display=:${SCREENSHOT_DISPLAY:-99}
out=docs/screenshot.png

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# A copy of the program with its own work folder: the inputs below and the
# sample presets, nothing from earlier runs.
mkdir -p "$work/app/work" "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
cp "$build/src/tovela" "$work/app/"
cp src/res/preset.txt "$work/app/work/"
python3 - "$work/app/work/tovela.pref" <<'PY'
import struct, sys
# Release 2011-03-11 14:46, ratio Cs-137 : Cs-134 = 1 : 0.9; measured
# 2013-03-11 10:00, 1000 Bq; calculation date 2031-03-11.
record = struct.pack('<i6i6i6i4sddd', 104,
                     2011, 3, 11, 14, 46, 0,
                     2013, 3, 11, 10, 0, 0,
                     2031, 3, 11, 0, 0, 0,
                     b'\0\0\0\0', 1000.0, 1.0, 0.9)
assert len(record) == 104
open(sys.argv[1], 'wb').write(record)
PY

Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do DISPLAY=$display xdotool getdisplaygeometry > /dev/null 2>&1 && break; sleep 0.1; done

env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" LANG=C.UTF-8 DISPLAY="$display" "$work/app/tovela" &
pids+=($!)
export DISPLAY=$display
win=
for _ in $(seq 50); do
  win=$(xdotool search --onlyvisible --name 'Tovela' 2>/dev/null | head -n 1) && [ -n "$win" ] && break
  sleep 0.2
done
[ -n "$win" ] || { echo "the window did not appear"; exit 1; }
sleep 0.5
# The focus starts in the release year; the calculate button is twelve tab
# stops on.
for _ in $(seq 12); do xdotool key --delay 30 Tab; done
xdotool key space
sleep 1
import -window "$win" "$work/shot.png"
xdotool key Escape
mkdir -p docs
# No timestamps in the file, so an unchanged window gives an unchanged file.
convert "$work/shot.png" -strip -define png:exclude-chunks=date,time "$out"
echo "wrote $out ($(identify -format '%wx%h' "$out"))"
