#!/usr/bin/env bash
# Builds the Debian package of BUILD-DIR into OUT-DIR (emptied first), once
# for every check that needs it. Usage: build_package.sh BUILD-DIR OUT-DIR
set -euo pipefail
build=$(cd "$1" && pwd)
out=$2
rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)
(cd "$build" && cpack -G DEB -B "$out" > "$out/cpack.log") || { cat "$out/cpack.log"; exit 1; }
# Only the package stays: the staging tree would be found by later checks.
rm -rf "$out/_CPack_Packages"
ls "$out"/*.deb
