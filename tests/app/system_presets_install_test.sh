#!/usr/bin/env bash
# The sample presets are installed as the system-wide preset file: under
# <prefix>/etc for any prefix, under /etc for the prefix /usr, and as a
# configuration file of the Debian package (built by build_package.sh).
# Usage: system_presets_install_test.sh BUILD-DIR PACKAGE-DIR
set -euo pipefail
build=$(cd "$1" && pwd)
deb=$(ls "$2"/*.deb)
source=$(dirname "$0")/../../src/res/preset.txt
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

cmake --install "$build" --prefix "$root/prefix" > /dev/null
cmp "$source" "$root/prefix/etc/xdg/tovela/preset.txt"

DESTDIR=$root/staged cmake --install "$build" --prefix /usr > /dev/null
cmp "$source" "$root/staged/etc/xdg/tovela/preset.txt"
[ ! -e "$root/staged/usr/etc" ] || { echo "installed under /usr/etc"; exit 1; }

contents=$(dpkg-deb -c "$deb")
grep -q ' \./etc/xdg/tovela/preset\.txt$' <<<"$contents" || { echo "package lacks the preset file"; exit 1; }
dpkg-deb -e "$deb" "$root/control"
grep -qx /etc/xdg/tovela/preset.txt "$root/control/conffiles" || { echo "preset file is no conffile"; exit 1; }
echo "system-wide presets installed for a prefix, for /usr and as a conffile of the package"
