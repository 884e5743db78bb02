#!/usr/bin/env bash
# Installs the Debian package in PACKAGE-DIR (built by build_package.sh)
# into this machine with apt-get, runs /usr/bin/tovela as a new unprivileged
# user on a virtual display (start, type a year, calculate, close) in a
# session with its own bus, as a desktop login gives one, checks that the
# program wrote only under that user's home (and the session's runtime
# folder), then purges the package and checks that none of its files is left.
# The user goes again whatever the outcome.
# Root only, and it changes the machine: meant for throwaway CI machines.
# Usage: system_package_test.sh PACKAGE-DIR
set -euo pipefail
package=$(ls "$1"/*.deb)
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "$*"; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "system_package_test.sh needs root"
if [[ $(dpkg-query -W -f='${db:Status-Abbrev}' tovela 2>/dev/null || true) == ?i* ]]; then
  fail "a tovela package is installed here already; this test would replace and purge it"
fi

out=$(mktemp -d)
user=tovela-test-$$
xvfb=
cleanup() {
  status=$?
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  if id "$user" > /dev/null 2>&1; then
    # userdel refuses a user who still runs something (a bus left behind).
    pkill -KILL -u "$user" 2>/dev/null || true
    for _ in $(seq 50); do pgrep -u "$user" > /dev/null || break; sleep 0.1; done
    if ! userdel --remove "$user" 2> "$out/userdel.log"; then
      cat "$out/userdel.log"
      echo "could not remove the test user $user"
      status=1
    fi
  fi
  [ -z "${runtime:-}" ] || rm -rf "$runtime"
  if [[ $(dpkg-query -W -f='${db:Status-Abbrev}' tovela 2>/dev/null || true) == ?i* ]]; then
    apt-get purge -y tovela > /dev/null 2>&1 || true
  fi
  rm -rf "$out"
  exit $status
}
trap cleanup EXIT
chmod 755 "$out"

# apt-get reads the package as its own unprivileged user.
deb=$out/$(basename "$package")
cp "$package" "$deb"
chmod 644 "$deb"

echo "== apt-get install $(basename "$deb")"
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$deb" > "$out/apt.log" 2>&1 \
  || { cat "$out/apt.log"; fail "apt-get cannot install the package"; }
[[ $(dpkg-query -W -f='${db:Status-Abbrev}' tovela) == ii* ]] || fail "the package is not installed"
dpkg -L tovela | sort > "$out/files"
[ -x /usr/bin/tovela ] || fail "/usr/bin/tovela is missing"

# A fresh ordinary user with a home and a session runtime folder, as a
# desktop login gives one.
useradd --create-home --shell /bin/sh "$user"
uid=$(id -u "$user")
home=$(getent passwd "$user" | cut -d: -f6)
runtime=/run/user/$uid
mkdir -p "$runtime"
chown "$user:" "$runtime"
chmod 700 "$runtime"

# The virtual display belongs to root, so that its files are not the user's.
Xvfb -displayfd 3 -nolisten tcp -ac -screen 0 1024x768x24 3> "$out/display" 2> "$out/xvfb.log" &
xvfb=$!
for _ in $(seq 50); do [ -s "$out/display" ] && break; sleep 0.1; done
[ -s "$out/display" ] || { cat "$out/xvfb.log"; fail "Xvfb did not start"; }
display=:$(head -n 1 "$out/display")

echo "== /usr/bin/tovela as $user"
cp "$here/session.sh" "$out/session.sh"
chmod 755 "$out/session.sh"
# Without a session bus, D-Bus would autolaunch one (dbus-x11) as the user,
# with its files in /tmp: the session's bus, not the program, would write
# there.
setpriv --reuid="$uid" --regid="$(id -g "$user")" --init-groups \
  env -i PATH=/usr/bin:/bin HOME="$home" USER="$user" LOGNAME="$user" XDG_RUNTIME_DIR="$runtime" \
         DISPLAY="$display" LANG=C.UTF-8 dbus-run-session -- bash "$out/session.sh" /usr/bin/tovela

pref=$home/.config/tovela/tovela.pref
[ -f "$pref" ] || fail "no settings in $home/.config/tovela"
year=$(od -An -t d4 -j 4 -N 4 "$pref" | tr -d ' ')
[ "$year" = 1990 ] || fail "release year saved as $year"
outside=$(find / \( -path /proc -o -path /sys -o -path "$home" -o -path "$runtime" \) -prune \
               -o -user "$user" -print 2>/dev/null || true)
[ -z "$outside" ] || fail "the program wrote outside the user's home: $outside"

echo "== apt-get purge tovela"
DEBIAN_FRONTEND=noninteractive apt-get purge -y tovela > "$out/apt.log" 2>&1 \
  || { cat "$out/apt.log"; fail "apt-get cannot purge the package"; }
[[ $(dpkg-query -W -f='${db:Status-Abbrev}' tovela 2>/dev/null || true) != ?i* ]] || fail "still installed"
while read -r f; do
  [ -d "$f" ] && continue
  [ ! -e "$f" ] || fail "left after purge: $f"
done < "$out/files"
[ ! -e /usr/share/doc/tovela ] || fail "left after purge: /usr/share/doc/tovela"
echo "installed with apt-get, ran as $user writing only in its home, purged without a trace"
