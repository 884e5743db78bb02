#!/usr/bin/env bash
# One short session of the program given as $1 on the current X display:
# wait for the window, type 1990 as the release year, press the calculate
# button, close with Esc. Fails when the window does not appear or stay.
set -u
"$1" &
pid=$!
win=
for _ in $(seq 50); do
  win=$(xdotool search --onlyvisible --name 'Tovela\(0\.0\.4\)' 2>/dev/null | head -n 1) && [ -n "$win" ] && break
  sleep 0.2
done
[ -n "$win" ] || { echo "the window did not appear"; kill $pid; exit 1; }
sleep 0.5
# The focus starts in the release year: type 1990, then Tab to the
# calculate button (twelve tab stops on), press it, and close with Esc.
xdotool key --delay 40 ctrl+a
xdotool type --delay 40 1990
for _ in $(seq 12); do xdotool key --delay 30 Tab; done
xdotool key space
sleep 0.5
kill -0 $pid 2>/dev/null || { echo "the program ended before it was closed"; wait $pid; exit 1; }
xdotool key Escape
for _ in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.2; done
if kill -0 $pid 2>/dev/null; then echo "the program did not close"; kill $pid; exit 1; fi
wait $pid
