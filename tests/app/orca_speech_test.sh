#!/bin/bash
# What Orca says, from its own debug log: the forecast after Space on 計算,
# and the three result texts in a flat-review read of the window.
#   orca_speech_test.sh PATH-TO-tovela
# Runs on its own virtual display with openbox, a D-Bus session and the
# accessibility bus. Exit 77 (skipped) when Orca or its bus cannot start.
set -u
program=$1

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }

if [ -z "${ORCA_TEST_ON_DISPLAY:-}" ]; then
    for tool in xvfb-run Xvfb openbox dbus-launch orca xdotool python3; do
        command -v "$tool" >/dev/null || skip "$tool is not installed"
    done
    exec env ORCA_TEST_ON_DISPLAY=1 xvfb-run -a -s '-screen 0 1024x768x24' bash "$0" "$@"
fi

launcher=/usr/libexec/at-spi-bus-launcher
[ -x "$launcher" ] || launcher=$(dpkg -L at-spi2-core 2>/dev/null | grep '/at-spi-bus-launcher$' | head -1)
[ -n "$launcher" ] && [ -x "$launcher" ] || skip "at-spi-bus-launcher (at-spi2-core) is not installed"

dir=$(mktemp -d)
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; done
    [ -n "${DBUS_SESSION_BUS_PID:-}" ] && kill "$DBUS_SESSION_BUS_PID" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$dir"
}
trap cleanup EXIT

# Nothing of the user's: Orca's settings and the program's files live here.
export HOME=$dir/home XDG_CONFIG_HOME=$dir/home/.config XDG_DATA_HOME=$dir/home/.local/share
export XDG_RUNTIME_DIR=$dir/run LANG=C.UTF-8
unset LC_ALL LC_MESSAGES QT_QPA_PLATFORM
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$dir/prog"
chmod 700 "$XDG_RUNTIME_DIR"
cp "$program" "$dir/prog/tovela"
log=$dir/orca.log

openbox >/dev/null 2>&1 &
pids+=($!)
eval "$(dbus-launch --sh-syntax)" || skip "dbus-launch could not start a session bus"
"$launcher" --launch-immediately >/dev/null 2>&1 &
pids+=($!)
orca --replace -u "$dir/orca-prefs" --debug-file "$log" -d speech -d braille >"$dir/orca.out" 2>&1 &
pids+=($!)

# Waits up to $1 seconds for a line of Orca's log that matches $2.
await() {
    local until=$((SECONDS + $1))
    while [ $SECONDS -lt $until ]; do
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
echo "=== before Space" >>"$log"
xdotool key space
await 60 "notification .*計算日における" || fail "nothing about the results was spoken after Space"
sleep 1

# Flat review of the whole window: toggle flat review, then say all.
echo "=== flat review" >>"$log"
xdotool key KP_Subtract
sleep 1
xdotool key KP_Add KP_Add
await 90 "SPEECH OUTPUT: '.*134Cs = 18.2598" || true
sleep 2

python3 - "$log" <<'PY'
import re, sys
log = open(sys.argv[1], encoding="utf-8", errors="replace").read()
def spoken(after):
    part = log[log.index(after):]
    return [m.group(1) for m in re.finditer(r"SPEECH OUTPUT: '(.*?)'\s*\{", part, re.S)]

# The worked example of the defaults: release and measurement 2011-03-12,
# calculation 2014-03-12, 100 Bq at a release ratio of 1 : 1.
forecast = ["計算日における 137Cs：134Cs = 1.0000：0.3913", "総セシウム量：64.9286 [Bq]",
            "137Cs = 46.6688 [Bq]", "134Cs = 18.2598 [Bq]"]
elapsed = ["経過日数： 1096.00 日"]
measure = ["経過日数： 0.00 日", "測定日における 137Cs：134Cs = 1.0000：1.0000", "137Cs = 50.0000 [Bq]",
           "134Cs = 50.0000 [Bq]", "放出時総セシウム計算量：100.0000 [Bq]"]

after_space = spoken("=== before Space")
print("After Space Orca said:")
for s in after_space[:4]: print("  " + s.replace("\n", " / "))
said = "\n".join(after_space)
missing = [t for t in forecast + elapsed if t not in said]
review = "\n".join(spoken("=== flat review"))
print("Flat review said:")
for s in spoken("=== flat review")[:40]: print("  " + s.replace("\n", " / "))
missing_review = [t for t in measure + elapsed + forecast if t not in review]
if missing: print("NOT SPOKEN after Space:", missing)
if missing_review: print("NOT READ by flat review:", missing_review)
sys.exit(1 if missing or missing_review else 0)
PY
