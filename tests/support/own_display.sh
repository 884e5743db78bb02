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

# own_session_bus DIR: a D-Bus session bus of the caller's own, as every
# desktop session has one. Without DBUS_SESSION_BUS_ADDRESS each start of
# the program would have libdbus autolaunch a bus through the X server
# (dbus-launch --autolaunch, a dbus-daemon, a watcher that outlives the
# display): processes forked and waited for on the start's path, and left
# behind by every test. Sets `bus_pid` and exports the address.
own_session_bus() {
  local dir=$1
  dbus-daemon --session --nofork --nopidfile --print-address 4 4> "$dir/bus" 2> "$dir/bus.log" &
  bus_pid=$!
  for _ in $(seq 100); do
    [ -s "$dir/bus" ] && break
    sleep 0.1
  done
  if [ ! -s "$dir/bus" ]; then
    cat "$dir/bus.log" >&2
    return 1
  fi
  DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$dir/bus")
  export DBUS_SESSION_BUS_ADDRESS
}

# own_window_manager DIR: openbox on $DISPLAY, once it is ready. A window
# mapped while openbox still starts can be lost: it stays unmapped, and the
# program waits in its event loop for a window nobody shows. Openbox runs its
# --startup command once it manages the screen. Sets `wm_pid`.
own_window_manager() {
  local dir=$1
  rm -f "$dir/wm-ready"
  openbox --startup "touch $dir/wm-ready" > /dev/null 2>&1 &
  wm_pid=$!
  for _ in $(seq 300); do
    [ -e "$dir/wm-ready" ] && return 0
    sleep 0.1
  done
  return 1
}

# session_on_own_display DIR: the calling session's display and session
# bus. DISPLAY and DBUS_SESSION_BUS_ADDRESS point at servers of its own,
# which go (by their ids) when the session exits.
session_on_own_display() {
  own_display "$1" || { echo "FAIL: Xvfb did not start"; exit 1; }
  export DISPLAY=$display
  session_display_pid=$display_pid
  own_session_bus "$1" || { kill "$session_display_pid"; echo "FAIL: the session bus did not start"; exit 1; }
  session_bus_pid=$bus_pid
  trap 'kill $session_bus_pid $session_display_pid 2> /dev/null' EXIT
}

# wait_window NAME-REGEX: true once a window of that name is mapped. A
# minute: a sanitizer build on a loaded machine starts slowly.
wait_window() {
  for _ in $(seq 300); do
    xdotool search --onlyvisible --name "$1" > /dev/null 2>&1 && return 0
    sleep 0.2
  done
  return 1
}

# wait_gone PID SECONDS: true once the process has ended.
wait_gone() {
  for _ in $(seq $(($2 * 10))); do
    kill -0 "$1" 2> /dev/null || return 0
    sleep 0.1
  done
  return 1
}
