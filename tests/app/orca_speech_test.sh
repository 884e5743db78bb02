#!/bin/bash
# What Orca says, from its own debug log: the forecast after Space on 計算,
# and the three result texts in a flat-review read of the window.
#   orca_speech_test.sh PATH-TO-tovela
# Runs on an X server, a D-Bus session and an accessibility bus of its own,
# with openbox, and never touches anything else: no other Orca (it does not
# start while one runs for this user: Orca would refuse, and `--replace`
# would kill every Orca of the user, machine-wide), no other bus or display.
# At the end it stops only the processes it started, by their ids. Exit 77
# (skipped) when Orca or its bus cannot start.
set -u
program=$1
support=$(realpath "$(dirname "$0")/../support")

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }

for tool in Xvfb openbox dbus-daemon dbus-send orca xdotool python3 pgrep; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
launcher=/usr/libexec/at-spi-bus-launcher
[ -x "$launcher" ] || launcher=$(dpkg -L at-spi2-core 2>/dev/null | grep '/at-spi-bus-launcher$' | head -1)
[ -n "$launcher" ] && [ -x "$launcher" ] || skip "at-spi-bus-launcher (at-spi2-core) is not installed"
# Orca starts only as the user's one Orca; someone's own screen reader stays.
pgrep -u "$(id -u)" -x orca >/dev/null && skip "an Orca of this user is running; this test leaves it alone"

dir=$(mktemp -d)
pids=()
# The processes started here, and theirs (the session bus starts services
# as its children): every id below ours, the last started first.
descendants() {
    local pid child
    for pid in "$@"; do
        for child in $(ps -o pid= --ppid "$pid" 2>/dev/null); do descendants "$child"; echo "$child"; done
    done
}
cleanup() {
    local all=() pid speechd
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        all+=($(descendants "${pids[i]}") "${pids[i]}")
    done
    # Orca's speech client starts a speech server that leaves its parent; it
    # lives in this test's runtime folder and names its id there.
    speechd=$(cat "$XDG_RUNTIME_DIR"/speech-dispatcher/pid/*.pid 2>/dev/null)
    for pid in "${all[@]}" $speechd; do kill "$pid" 2>/dev/null; done
    # Orca may take its time to leave.
    sleep 1
    for pid in "${all[@]}" $speechd; do kill -9 "$pid" 2>/dev/null; done
    [ -n "${ORCA_TEST_KEEP:-}" ] && echo "kept $dir" || rm -rf "$dir"
}
trap cleanup EXIT

# Nothing of the user's: Orca's settings and the program's files live here.
export HOME=$dir/home XDG_CONFIG_HOME=$dir/home/.config XDG_DATA_HOME=$dir/home/.local/share
export XDG_RUNTIME_DIR=$dir/run
unset LC_ALL LC_MESSAGES QT_QPA_PLATFORM AT_SPI_BUS_ADDRESS DBUS_SESSION_BUS_ADDRESS
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$dir/prog"
chmod 700 "$XDG_RUNTIME_DIR"
cp "$program" "$dir/prog/tovela"
log=$dir/orca.log

source "$support/own_display.sh"
own_display "$dir" || skip "Xvfb did not start"
pids+=("$display_pid")
export DISPLAY=$display
own_session_bus "$dir" || skip "dbus-daemon could not start a session bus"
pids+=("$bus_pid")
own_window_manager "$dir" || skip "openbox did not start"
pids+=("$wm_pid")
"$launcher" --launch-immediately >/dev/null 2>&1 &
pids+=($!)
# Orca asks the session bus for the accessibility bus as it starts: the
# launcher must own its name by then.
for _ in $(seq 50); do
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1 && break
    sleep 0.2
done
# Orca buffers its debug file; the test reads it while Orca runs, so Orca's
# own customisation hook makes it write each line at once.
mkdir -p "$dir/orca-prefs"
echo 'import orca.debug; orca.debug.debugFile and orca.debug.debugFile.reconfigure(line_buffering=True)' \
    >"$dir/orca-prefs/orca-customizations.py"
orca -u "$dir/orca-prefs" --debug-file "$log" -d speech -d braille >"$dir/orca.out" 2>&1 &
pids+=($!)

# Waits up to $1 seconds for a line of Orca's log that matches $2.
await() {
    local deadline=$((SECONDS + $1))
    while [ "$SECONDS" -lt "$deadline" ]; do
        grep -aq -- "$2" "$log" 2>/dev/null && return 0
        sleep 0.3
    done
    return 1
}
await 60 "Startup complete" || skip "Orca did not start within 60 s: $(tail -3 "$dir/orca.out" 2>/dev/null)"

QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$dir/prog/tovela" >"$dir/tovela.out" 2>&1 &
pids+=($!)
await 60 "locusOfFocus: \[text | 放出条件 年\]" || fail "Orca never met the window's first field"

# Tab to 計算 as a user does: twelve tab stops after the first field.
for _ in $(seq 12); do
    xdotool key Tab
    sleep 0.4
done
await 60 "SPEECH OUTPUT: '計算 push button" || fail "the focus did not reach 計算"
at_space=$(stat -c %s "$log")
xdotool key space
await 60 "notification .*計算日における" || fail "nothing about the results was spoken after Space"
sleep 1

# Flat review of the whole window: toggle flat review, then say all.
at_review=$(stat -c %s "$log")
xdotool key KP_Subtract
sleep 1
xdotool key KP_Add KP_Add
await 90 "SPEECH OUTPUT: '.*134Cs = 18.2598" || true
sleep 2

python3 - "$log" "$at_space" "$at_review" <<'PY'
import re, sys
log = open(sys.argv[1], "rb").read()
def spoken(offset):
    # What Orca said after the log had grown to `offset` bytes.
    part = log[int(offset):].decode("utf-8", errors="replace")
    return [m.group(1) for m in re.finditer(r"SPEECH OUTPUT: '(.*?)' ?(?:\{[^\n]*\}|None)\n", part, re.S)]

# The worked example of the defaults: release and measurement 2011-03-12,
# calculation 2014-03-12, 100 Bq at a release ratio of 1 : 1.
forecast = ["計算日における 137Cs：134Cs = 1.0000：0.3913", "総セシウム量：64.9286 [Bq]",
            "137Cs = 46.6688 [Bq]", "134Cs = 18.2598 [Bq]"]
elapsed = ["経過日数： 1096.00 日"]
measure = ["経過日数： 0.00 日", "測定日における 137Cs：134Cs = 1.0000：1.0000", "137Cs = 50.0000 [Bq]",
           "134Cs = 50.0000 [Bq]", "放出時総セシウム計算量：100.0000 [Bq]"]

after_space = spoken(sys.argv[2])
print("After Space Orca said:")
for s in after_space[:4]: print("  " + s.replace("\n", " / "))
said = "\n".join(after_space)
missing = [t for t in forecast + elapsed if t not in said]
review = "\n".join(spoken(sys.argv[3]))
print("Flat review said:")
for s in spoken(sys.argv[3])[:40]: print("  " + s.replace("\n", " / "))
missing_review = [t for t in measure + elapsed + forecast if t not in review]
if missing: print("NOT SPOKEN after Space:", missing)
if missing_review: print("NOT READ by flat review:", missing_review)
sys.exit(1 if missing or missing_review else 0)
PY
