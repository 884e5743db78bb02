#!/usr/bin/env bash
# The real program, copied into a temporary program folder (so its `work`
# lands there), runs on a virtual display with a window manager. A year is
# typed into the release row as a user types it; then the session ends in
# one of the ways a desktop ends it (signals in every state, the X server
# killed) and the settings record must hold the typed year. Last, a second
# copy started on the same folder says so.
# Usage: [ONLY="row row ..."] close_by_signal_test.sh TOVELA-EXECUTABLE
# ONLY runs just the rows it names; each run has a display of its own, so
# several runs can share the machine.
set -euo pipefail
exe=$(realpath "$1")
support=$(realpath "$(dirname "$0")/../support")
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

cat > "$root/session.sh" <<'SESSION'
#!/usr/bin/env bash
set -u
# Job control: without it a background job starts with SIGINT ignored, and
# the program rightly keeps ignoring what it inherited as ignored.
set -m
exe=$1 root=$2
failed=0
source "$3/own_display.sh"
session_on_own_display "$root"
# The window menu is opened with Shift+F10: openbox keeps Alt+Space for its own.
own_window_manager "$root" || { echo "FAIL: openbox did not start"; exit 1; }

fail() { echo "FAIL [$row]: $*"; failed=1; rowfailed=1; }
done_row() { [ $rowfailed -eq 1 ] || echo "ok [$row]"; rowfailed=0; }
rowfailed=0
ran=
wanted() {  # ROW: true if it is to run (and then noted as run)
  [ -z "${ONLY:-}" ] || [[ " $ONLY " == *" $1 "* ]] || return 1
  ran+=" $1"
}
saved_year() { od -An -t d4 -j 4 -N 4 "$1" | tr -d ' '; }
saved_total() { od -An -t f8 -j 80 -N 8 "$1" | tr -d ' '; }
type_year() {  # PID YEAR: into that copy's release year, where its focus starts
  sleep 0.3
  local w
  w=$(xdotool search --all --onlyvisible --pid "$1" --name 'Tovela\(0\.0\.4\)' 2> /dev/null | head -n 1)
  [ -n "$w" ] && xdotool windowactivate --sync "$w" 2> /dev/null
  sleep 0.2
  xdotool key --delay 40 ctrl+a
  xdotool type --delay 40 "$2"
}
calculate() {  # twelve tab stops on from the release year lies 計算
  for _ in $(seq 12); do xdotool key --delay 30 Tab; done
  xdotool key space
  sleep 0.3
}
open_csv_dialog() {  # the window menu's CSV item
  xdotool key --delay 100 shift+F10 v
  wait_window '名前を付けて保存' || fail "the file dialog did not open"
  sleep 0.3
}

# row: name; signals sent back to back;
# what is open or waiting when they arrive; program folder below the row's
# folder ("prefix/bin": an installed copy, run by whoever runs the test,
# root included); expected year and total in the record ("none": no record
# written); seconds within which the program ends after the signals.
while read -r row sigs open place year total limit; do
  wanted "$row" || continue
  dir=$root/$row
  mkdir -p "$dir/$place"
  cp "$exe" "$dir/$place/tovela"
  if [ "$open" = initfail ]; then
    # No folder can be prepared: the start-up message shows before the window.
    : > "$dir/xdg"
    chmod 0555 "$dir/$place"
  fi
  XDG_CONFIG_HOME=$dir/xdg "$dir/$place/tovela" 2> "$dir/stderr" &
  pid=$!
  holder=
  if [ "$open" = initfail ]; then
    wait_window '^tovela$' || fail "the start-up message did not appear"
  else
    wait_window 'Tovela\(0\.0\.4\)' || { fail "the window did not appear"; kill -9 $pid; continue; }
    type_year $pid 1987
  fi
  case $open in
    about)
      xdotool key --delay 100 shift+F10 a
      wait_window 'Tovelaのバージョン情報' || fail "the About box did not open" ;;
    message)
      # Eight tab stops on lies the total: make it bad, then press 計算
      # four stops further, which brings up the exchange's message box.
      for _ in $(seq 8); do xdotool key --delay 30 Tab; done
      xdotool key --delay 40 ctrl+a
      xdotool type --delay 40 abc
      for _ in $(seq 4); do xdotool key --delay 30 Tab; done
      xdotool key space
      wait_window '^tovela$' || fail "the message box did not open" ;;
    dialog)
      calculate
      open_csv_dialog ;;
    locked|exportlocked)
      # Another program holds the folder's lock for good.
      # Its own job (set -m), and no hold on our output: the test ends
      # when the rows do, not when this sleep would.
      flock "$dir/$place/work" sleep 60 > /dev/null 2>&1 &
      holder=$!
      sleep 0.3
      if [ "$open" = exportlocked ]; then
        # The export's save waits for the lock when the signal comes.
        calculate
        open_csv_dialog
        xdotool key --delay 40 ctrl+a
        xdotool type --delay 20 "$dir/$place/work/out.csv"
        xdotool key Return
        sleep 0.5
      fi ;;
  esac
  sleep 0.3
  for sig in ${sigs//,/ }; do kill -s "$sig" $pid; done
  wait_gone $pid "$limit" || fail "the program did not end within $limit s"
  wait_gone $pid 20 || kill -9 $pid
  wait $pid
  status=$?
  [ -z "$holder" ] || kill -- -$holder
  # Signals pending together arrive lowest number first (HUP before TERM):
  # the program ends by whichever close signal it took first.
  by=none
  for sig in ${sigs//,/ }; do [ $status -eq $((128 + $(kill -l "$sig"))) ] && by=$sig; done
  [ "$by" != none ] && [ "$by" != CONT ] || fail "exit status $status, not by one of $sigs"
  pref=$dir/$place/work/tovela.pref
  if [ "$place" = prefix/bin ]; then
    pref=$dir/xdg/tovela/tovela.pref
    [ ! -e "$dir/prefix/bin/work" ] || fail "the installed copy wrote beside itself"
  fi
  if [ "$year" = none ]; then
    [ ! -e "$pref" ] || fail "a record was written"
  else
    [ -f "$pref" ] || { fail "no record saved"; continue; }
    [ "$(saved_year "$pref")" = "$year" ] || fail "release year saved as $(saved_year "$pref")"
    [ "$(saved_total "$pref")" = "$total" ] || fail "total saved as $(saved_total "$pref")"
  fi
  if [ "$open" = message ]; then
    grep -q '数字を入力してください。' "$dir/stderr" || fail "the close's message did not reach stderr"
  fi
  if [ "$open" = exportlocked ]; then
    [ -s "$dir/$place/work/out.csv" ] || fail "the export was not saved"
    # Qt's file dialog kept no settings file of its own.
    [ ! -e "$HOME/.config/QtProject.conf" ] || fail "QtProject.conf was written"
  fi
  if [ "$open" = initfail ]; then
    grep -q '初期設定ファイルの更新に失敗しました。' "$dir/stderr" || fail "the failed save was not reported"
    chmod 0755 "$dir/$place"
  fi
  done_row
done <<'ROWS'
term         TERM          plain        .          1987 100  5
hup          HUP           plain        .          1987 100  5
int          INT           plain        .          1987 100  5
session-end  TERM,CONT,HUP plain        .          1987 100  5
about        TERM          about        .          1987 100  5
message      TERM          message      .          1987 100  5
dialog       TERM,TERM     dialog       .          1987 100  5
locked       TERM,TERM     locked       .          1987 100  5
exportlocked TERM          exportlocked .          1987 100  8
installed    TERM          plain        prefix/bin 1987 100  5
initfail     TERM          initfail     app        none none 5
ROWS

# The X server goes away under the program (a logout, a remote session
# ended): Qt ends the process, and the typed year is saved on the way out.
if wanted display-lost; then
  row=display-lost
  dir=$root/$row
  mkdir -p "$dir"
  cp "$exe" "$dir/tovela"
  own_display "$dir" || fail "its own Xvfb did not start"
  xserver=$display_pid
  DISPLAY=$display own_window_manager "$dir" || fail "openbox did not start on its display"
  DISPLAY=$display XDG_CONFIG_HOME=$dir/xdg "$dir/tovela" 2> "$dir/stderr" &
  pid=$!
  if DISPLAY=$display wait_window 'Tovela\(0\.0\.4\)'; then
    DISPLAY=$display type_year $pid 1987
    sleep 0.3
    kill -9 $xserver
    wait_gone $pid 5 || { fail "the program did not end with its display"; kill -9 $pid; }
    wait $pid
    pref=$dir/work/tovela.pref
    [ -f "$pref" ] && [ "$(saved_year "$pref")" = 1987 ] || fail "the typed year was not saved"
  else
    fail "the window did not appear"
    kill -9 $pid $xserver
  fi
  done_row
fi

# A second copy on the same folder says at start that another is open, and
# that the one closed last is the one whose entries come back. Copy A is
# closed first, B last: B's year is kept.
if wanted second-copy; then
  row=second-copy
  dir=$root/$row
  mkdir -p "$dir"
  cp "$exe" "$dir/tovela"
  XDG_CONFIG_HOME=$dir/xdg "$dir/tovela" 2> "$dir/stderr-a" &
  first=$!
  wait_window 'Tovela\(0\.0\.4\)' || fail "the first window did not appear"
  type_year $first 1987
  xdotool search --onlyvisible --name '^tovela$' > /dev/null 2>&1 && fail "the first copy showed a message"
  XDG_CONFIG_HOME=$dir/xdg "$dir/tovela" 2> "$dir/stderr-b" &
  second=$!
  if wait_window '^tovela$'; then
    xdotool key Return
    for _ in $(seq 50); do
      [ "$(xdotool search --onlyvisible --name 'Tovela\(0\.0\.4\)' 2> /dev/null | wc -l)" -ge 2 ] && break
      sleep 0.2
    done
    type_year $second 1999
  else
    fail "the second copy did not say that another one is open"
  fi
  kill -TERM $first
  wait_gone $first 5 || fail "the first copy did not close"
  kill -TERM $second
  wait_gone $second 5 || fail "the second copy did not close"
  kill -9 $first $second 2> /dev/null
  pref=$dir/work/tovela.pref
  [ -f "$pref" ] && [ "$(saved_year "$pref")" = 1999 ] || fail "the copy closed last did not keep its entries ($(saved_year "$pref"))"
  done_row
fi
# A row named but not found would pass unseen.
for row in ${ONLY:-}; do
  [[ "$ran " == *" $row "* ]] || fail "no such row"
done
exit $failed
SESSION

env -i PATH=/usr/bin:/bin HOME="$root" LANG=C.UTF-8 ONLY="${ONLY:-}" \
  bash "$root/session.sh" "$exe" "$root" "$support"
