#!/usr/bin/env bash
# Builds the Debian package from a build folder and checks what it declares
# and holds; as root, also lets dpkg check that it would install here.
# Usage: deb_package_test.sh BUILD-DIR
set -euo pipefail
build=$(cd "$1" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$build" && cpack -G DEB -B "$out" > "$out/cpack.log") || { cat "$out/cpack.log"; exit 1; }
deb=$(ls "$out"/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for need in libqt6widgets6 libqt6gui6 qt6-qpa-plugins fonts-ipafont-gothic; do
  [[ $depends == *"$need"* ]] || { echo "Depends lacks $need: $depends"; exit 1; }
done
[ "$(dpkg-deb -f "$deb" Version)" = 0.0.4.1 ] || { echo "wrong version"; exit 1; }
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/tovela ./usr/share/applications/org.tovela.Tovela.desktop \
         ./usr/share/metainfo/org.tovela.Tovela.metainfo.xml ./usr/share/icons/hicolor/32x32/apps/tovela.png; do
  grep -qF "$f" <<<"$contents" || { echo "package lacks $f"; exit 1; }
done
if [ "$(id -u)" -eq 0 ]; then
  dpkg --dry-run -i "$deb" > /dev/null
fi
echo "package $(basename "$deb") declares its dependencies and holds the program"
