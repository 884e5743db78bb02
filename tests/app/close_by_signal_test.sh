#!/usr/bin/env bash
# The real program, copied into a temporary program folder (so its `work`
# lands there), runs on a virtual display. A year is typed into the release
# row as a user types it, then a signal arrives; the window must close as
# with its close button and the settings record must hold the typed year.
# Usage: close_by_signal_test.sh TOVELA-EXECUTABLE
set -euo pipefail
exe=$(realpath "$1")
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

wait_window() {  # NAME-REGEX: true once a window of that name is mapped
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name "$1" > /dev/null 2>&1 && return 0
    sleep 0.2
  done
  return 1
}
wait_gone() {  # PID SECONDS: true once the process has ended
  for _ in $(seq $(($2 * 10))); do
    kill -0 "$1" 2> /dev/null || return 0
    sleep 0.1
  done
  return 1
}
fail() { echo "FAIL [$row]: $*"; failed=1; }
saved_year() { od -An -t d4 -j 4 -N 4 "$1" | tr -d ' '; }
saved_total() { od -An -t f8 -j 80 -N 8 "$1" | tr -d ' '; }

# row: name, signal, what is open when it arrives, program folder below the
# row's folder ("prefix/bin": an installed copy, run by whoever runs the
# test, root included), expected year and total in the record ("none": no
# record written).
while read -r row sig open place year total; do
  before=$failed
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
  if [ "$open" = initfail ]; then
    wait_window '^tovela$' || fail "the start-up message did not appear"
  else
    wait_window 'Tovela\(0\.0\.4\)' || { fail "the window did not appear"; kill -9 $pid; continue; }
    sleep 0.5
    # The focus starts in the release year.
    xdotool key --delay 40 ctrl+a
    xdotool type --delay 40 1987
  fi
  case $open in
    about)
      xdotool key --delay 100 alt+space a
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
    locked)
      # Another save holds the folder, so the close waits in the save.
      flock "$dir/$place/work" sleep 60 &
      holder=$!
      sleep 0.3 ;;
  esac
  sleep 0.3
  kill -s "$sig" $pid
  if [ "$open" = locked ]; then
    sleep 1
    kill -0 $pid 2> /dev/null || fail "ended before the second signal"
    kill -s "$sig" $pid
    wait_gone $pid 3 || fail "a second $sig did not end the program at once"
    kill $holder
  fi
  wait_gone $pid 20 || { fail "the program did not close"; kill -9 $pid; }
  wait $pid
  status=$?
  [ $status -eq $((128 + $(kill -l "$sig"))) ] || fail "exit status $status, not by $sig"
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
  if [ "$open" = initfail ]; then
    grep -q '初期設定ファイルの更新に失敗しました。' "$dir/stderr" || fail "the failed save was not reported"
    chmod 0755 "$dir/$place"
  fi
  [ $failed -eq $before ] && echo "ok [$row]"
done <<'ROWS'
term      TERM plain   .          1987 100
hup       HUP  plain   .          1987 100
int       INT  plain   .          1987 100
about     TERM about   .          1987 100
message   TERM message .          1987 100
twice     TERM locked  .          none none
installed TERM plain   prefix/bin 1987 100
initfail  TERM initfail app        none none
ROWS
exit $failed
SESSION

env -i PATH=/usr/bin:/bin HOME="$root" LANG=C.UTF-8 \
  xvfb-run -a -s "-screen 0 1024x768x24" bash "$root/session.sh" "$exe" "$root"
