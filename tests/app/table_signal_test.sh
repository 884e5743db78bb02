#!/usr/bin/env bash
# The real program on a virtual display: the 一括計算 window opened from the
# keyboard, a row typed into its table, then a signal. The table must be
# kept in the work folder as the settings are. Then a kept row the reader
# refused (too wide for its header) must stay an error row through two
# runs ended by SIGTERM: its verdict is kept beside the table and comes back.
# Usage: table_signal_test.sh TOVELA-EXECUTABLE
set -euo pipefail
exe=$(realpath "$1")
support=$(realpath "$(dirname "$0")/../support")
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

cat > "$root/session.sh" <<'SESSION'
#!/usr/bin/env bash
set -u
set -m
exe=$1 root=$2
failed=0
source "$3/own_display.sh"
session_on_own_display "$root"
# A window manager gives the new window the keyboard focus, as on a desktop.
own_window_manager "$root" || { echo "FAIL: openbox did not start"; exit 1; }
wm=$wm_pid
fail() { echo "FAIL [$sig]: $*"; failed=1; }
# What the program was doing when a window it should have shown is missing.
state_of() {
  local alive=exited
  kill -0 "$1" 2> /dev/null && alive="still running"
  echo "$alive; its stderr: $(tail -c 600 "$dir/stderr" 2> /dev/null)"
}
for sig in TERM HUP INT; do
  dir=$root/$sig
  mkdir -p "$dir"
  cp "$exe" "$dir/tovela"
  XDG_CONFIG_HOME=$dir/xdg "$dir/tovela" 2> "$dir/stderr" &
  pid=$!
  wait_window 'Tovela\(0\.0\.4\)' || { fail "the window did not appear ($(state_of $pid))"; kill -9 $pid; continue; }
  sleep 0.5
  xdotool key --delay 60 ctrl+shift+b
  wait_window '一括計算' || { fail "the table window did not open ($(state_of $pid))"; kill -9 $pid; continue; }
  sleep 0.5
  # A new row in the empty table, its measurement date typed into the cell.
  xdotool key --delay 60 ctrl+i
  sleep 0.3
  xdotool type --delay 40 2011-06-01
  xdotool key --delay 60 Return
  sleep 0.3
  kill -s "$sig" $pid
  for _ in $(seq 200); do kill -0 $pid 2> /dev/null || break; sleep 0.1; done
  kill -0 $pid 2> /dev/null && { fail "the program did not close"; kill -9 $pid; }
  wait $pid
  status=$?
  [ $status -eq $((128 + $(kill -l "$sig"))) ] || fail "exit status $status, not by $sig"
  grep -q '^2011-06-01,$' "$dir/work/table.csv" 2> /dev/null || fail "the typed row was not kept: $(cat "$dir/work/table.csv" 2>&1)"
  [ $failed -eq 0 ] && echo "ok [$sig]"
done
# A kept table with a row too wide for its header (1,000 meant as one number).
sig=TERM
dir=$root/verdicts
mkdir -p "$dir/work"
cp "$exe" "$dir/tovela"
printf '試料,測定日,総セシウム量\nA,2011-06-01,1,000\nB,2011-06-01,100\n' > "$dir/work/table.csv"
for run in 1 2; do
  XDG_CONFIG_HOME=$dir/xdg "$dir/tovela" 2> "$dir/stderr" &
  pid=$!
  wait_window 'Tovela\(0\.0\.4\)' || { fail "run $run: the window did not appear ($(state_of $pid))"; kill -9 $pid; break; }
  sleep 0.5
  xdotool key --delay 60 ctrl+shift+b
  wait_window '一括計算' || { fail "run $run: the table window did not open ($(state_of $pid))"; kill -9 $pid; break; }
  sleep 0.5
  kill -s TERM $pid
  for _ in $(seq 200); do kill -0 $pid 2> /dev/null || break; sleep 0.1; done
  kill -0 $pid 2> /dev/null && { fail "run $run: the program did not close"; kill -9 $pid; }
  wait $pid
  grep -q '^A,2011-06-01,1,000$' "$dir/work/table.csv" 2> /dev/null || fail "run $run: the row was not kept: $(cat "$dir/work/table.csv" 2>&1)"
  # The first row read back is an error row, with the reader's reason.
  grep -q '^0,0$' "$dir/work/table-verdicts.csv" 2> /dev/null && grep -q '^m,.*見出し行は 3 個' "$dir/work/table-verdicts.csv" ||
    fail "run $run: the error row's verdict was not kept: $(cat "$dir/work/table-verdicts.csv" 2>&1)"
done
[ $failed -eq 0 ] && echo "ok [verdicts]"
kill $wm
exit $failed
SESSION

env -i PATH=/usr/bin:/bin HOME="$root" LANG=C.UTF-8 \
  bash "$root/session.sh" "$exe" "$root" "$support"
