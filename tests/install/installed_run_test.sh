#!/usr/bin/env bash
# Installs the built program into a temporary read-only prefix, runs the
# installed program as an ordinary user on a virtual display (start, type a
# year, calculate, close) and checks that the settings landed in the per-user
# folder. Usage: installed_run_test.sh BUILD-DIR
set -euo pipefail
build=$1
root=$(mktemp -d)
xvfb=
trap '[ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null; chmod -R u+w "$root"; rm -rf "$root"' EXIT
prefix=$root/prefix
cmake --install "$build" --prefix "$prefix" > /dev/null

for f in bin/tovela share/applications/org.tovela.Tovela.desktop \
         share/metainfo/org.tovela.Tovela.metainfo.xml \
         share/icons/hicolor/16x16/apps/tovela.png share/icons/hicolor/256x256/apps/tovela.png \
         share/icons/hicolor/scalable/apps/tovela.svg share/man/man1/tovela.1.gz \
         share/doc/tovela/copyright share/doc/tovela/changelog.gz; do
  [ -f "$prefix/$f" ] || { echo "missing after install: $f"; exit 1; }
done
grep -q '^Name\[ja\]=' "$prefix/share/applications/org.tovela.Tovela.desktop"
grep -q '^Categories=.*Science' "$prefix/share/applications/org.tovela.Tovela.desktop"

chmod -R a-w "$prefix"
chmod a+rx "$root"
home=$root/home
runtime=$root/runtime
mkdir -p "$home" "$runtime"
chmod 700 "$runtime"
run_as=()
if [ "$(id -u)" -eq 0 ]; then
  # Root writes anywhere; an ordinary user is what a read-only install meets.
  chown nobody "$home" "$runtime"
  run_as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi

cp "$(dirname "$0")/session.sh" "$root/session.sh"
chmod a+rx "$root/session.sh"

# A display of its own: Xvfb takes a free number itself (-displayfd), where
# picking one by its lock file raced with the other tests' displays. Open to
# the user the session runs as (-ac).
Xvfb -displayfd 3 -nolisten tcp -ac -screen 0 1024x768x24 3> "$root/display" 2> "$root/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [ -s "$root/display" ] && break; sleep 0.1; done
[ -s "$root/display" ] || { cat "$root/xvfb.log"; echo "Xvfb did not start"; exit 1; }
display=:$(head -n 1 "$root/display")

# A session's own runtime folder and bus, as a desktop login provides them
# (without a bus, D-Bus would autolaunch one through the display).
env -i PATH=/usr/bin:/bin HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$runtime" LANG=C.UTF-8 \
  DISPLAY="$display" "${run_as[@]}" dbus-run-session -- bash "$root/session.sh" "$prefix/bin/tovela"

pref=$home/.config/tovela/tovela.pref
[ -f "$pref" ] || { echo "no settings in the per-user folder"; exit 1; }
[ ! -e "$prefix/bin/work" ] || { echo "wrote beside the read-only program"; exit 1; }
size=$(stat -c %s "$pref")
[ "$size" -eq 104 ] || { echo "settings file has $size bytes"; exit 1; }
# Bytes 4..7: the release year, 1990 = 0x07C6 little-endian.
year=$(od -An -t d4 -j 4 -N 4 "$pref" | tr -d ' ')
[ "$year" = 1990 ] || { echo "release year saved as $year"; exit 1; }
echo "installed program ran read-only and kept its settings in $pref"
