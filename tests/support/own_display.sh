# Sourced by the tests that drive the real program on a virtual display.
# own_display DIR: starts an X server of the caller's own; Xvfb takes a free
# display number itself and reports it, so such tests may run side by side.
# Sets `display` (":N") and `display_pid`; the caller decides where DISPLAY
# points.
own_display() {
  local dir=$1
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3> "$dir/display" 2> "$dir/xvfb.log" &
  display_pid=$!
  for _ in $(seq 100); do
    [ -s "$dir/display" ] && break
    sleep 0.1
  done
  if [ ! -s "$dir/display" ]; then
    cat "$dir/xvfb.log" >&2
    return 1
  fi
  display=:$(cat "$dir/display")
}

# session_on_own_display DIR: the calling session's display. DISPLAY points
# at a server of its own, which goes when the session exits.
session_on_own_display() {
  own_display "$1" || { echo "FAIL: Xvfb did not start"; exit 1; }
  export DISPLAY=$display
  session_display_pid=$display_pid
  trap 'kill $session_display_pid 2> /dev/null' EXIT
}
