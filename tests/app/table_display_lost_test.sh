#!/usr/bin/env bash
# The real program on a virtual display with its 一括計算 window open, the
# year typed into the main window and a row into the table; then the X
# server goes away (or a SIGTERM comes) in each state a user can leave the
# window in. The program must end without a crash and keep both the
# main window's entries and the table, the cell still being edited included.
# Usage: [ONLY="row ..."] table_display_lost_test.sh TOVELA-EXECUTABLE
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
fail() { echo "FAIL [$row]: $*"; failed=1; rowfailed=1; }
saved_year() { od -An -t d4 -j 4 -N 4 "$1" | tr -d ' '; }

# row; what is open when the end comes; how it ends (xkill: the X server
# killed; TERM: a signal); what the kept table must hold.
while read -r row open end expect; do
  [ -z "${ONLY:-}" ] || [[ " $ONLY " == *" $row "* ]] || continue
  rowfailed=0
  dir=$root/$row
  mkdir -p "$dir"
  cp "$exe" "$dir/tovela"
  own_display "$dir" || { fail "Xvfb did not start"; continue; }
  xserver=$display_pid
  export DISPLAY=$display
  openbox > /dev/null 2>&1 &
  wm=$!
  sleep 0.5
  XDG_CONFIG_HOME=$dir/xdg "$dir/tovela" 2> "$dir/stderr" &
  pid=$!
  if ! wait_window 'Tovela\(0\.0\.4\)'; then
    fail "the window did not appear"; kill -9 $pid $xserver $wm 2> /dev/null; wait; continue
  fi
  sleep 0.5
  xdotool key --delay 40 ctrl+a
  xdotool type --delay 40 1987
  xdotool key --delay 60 ctrl+shift+b
  wait_window '一括計算' || fail "the table window did not open"
  sleep 0.5
  # A new row, its date typed into the cell; Return only where the row says.
  xdotool key --delay 60 ctrl+i
  sleep 0.3
  xdotool type --delay 40 2011-09-09
  case $open in
    cell) ;;
    field) xdotool key --delay 60 Return alt+r; sleep 0.2; xdotool type --delay 40 2011-03-1 ;;
    save) xdotool key --delay 60 Return ctrl+s; wait_window '名前を付けて保存' || fail "the save dialog did not open" ;;
    new) xdotool key --delay 60 Return ctrl+n; wait_window '^tovela$' || fail "the question did not open" ;;
  esac
  sleep 0.5
  if [ "$end" = xkill ]; then kill -9 $xserver; else kill -s "$end" $pid; fi
  wait_gone $pid 15 || { fail "the program did not end"; kill -9 $pid; }
  wait $pid
  status=$?
  [ "$end" = xkill ] || kill $xserver 2> /dev/null
  kill $wm 2> /dev/null
  wait $wm $xserver 2> /dev/null
  # Qt ends a program whose display went away with exit status 1.
  [ $status -lt 128 ] || [ "$end" != xkill ] || fail "ended by signal $((status - 128))"
  grep -qE 'double free|AddressSanitizer|LeakSanitizer|runtime error|Segmentation' "$dir/stderr" &&
    fail "crashed: $(grep -m3 -E 'double free|Sanitizer|runtime error|Segmentation' "$dir/stderr")"
  pref=$dir/work/tovela.pref
  [ -f "$pref" ] && [ "$(saved_year "$pref")" = 1987 ] || fail "the main window's year was not saved"
  grep -q "^$expect,\$" "$dir/work/table.csv" 2> /dev/null || fail "the row was not kept: $(cat "$dir/work/table.csv" 2>&1)"
  [ $rowfailed -eq 1 ] || echo "ok [$row]"
done <<'ROWS'
cell-xkill   cell  xkill 2011-09-09
field-xkill  field xkill 2011-09-09
save-xkill   save  xkill 2011-09-09
new-xkill    new   xkill 2011-09-09
cell-term    cell  TERM  2011-09-09
ROWS
exit $failed
SESSION

env -i PATH=/usr/bin:/bin HOME="$root" LANG=C.UTF-8 ${ASAN_OPTIONS:+ASAN_OPTIONS=$ASAN_OPTIONS} \
  bash "$root/session.sh" "$exe" "$root" "$support"
