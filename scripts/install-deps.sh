#!/usr/bin/env bash
# Installs the Debian 12 packages that Tovela needs, and only those missing:
# nothing is downloaded (not even the package lists) when all are there.
# Usage: install-deps.sh [SET...]   SETs: build, display, test, screenshot
#   build       building and running the program
#   display     a virtual X display, for machines without one
#   test        everything scripts/test.sh runs (with build)
#   screenshot  scripts/screenshot.sh
# Without a SET: build and test. Add a package to the set whose purpose needs it.
set -euo pipefail

build=(
  cmake g++ make ninja-build
  qt6-base-dev qt6-qpa-plugins libgl-dev qt6-translations-l10n
  fonts-ipafont-gothic fontconfig
  librsvg2-bin
)
display=(xvfb xauth)
test=(
  libgtest-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format valgrind
  xvfb xauth xdotool
  dbus-daemon dbus-x11
  lintian appstream appstream-compose desktop-file-utils
  poppler-utils
  orca openbox at-spi2-core python3
)
screenshot=(xvfb xauth xdotool imagemagick python3)

sets=("$@")
[ ${#sets[@]} -gt 0 ] || sets=(build test)
wanted=()
for set in "${sets[@]}"; do
  case $set in
    build) wanted+=("${build[@]}") ;;
    display) wanted+=("${display[@]}") ;;
    test) wanted+=("${build[@]}" "${test[@]}") ;;
    screenshot) wanted+=("${screenshot[@]}") ;;
    *) echo "install-deps.sh: unknown set '$set' (build, display, test, screenshot)" >&2; exit 2 ;;
  esac
done

missing=()
for pkg in $(printf '%s\n' "${wanted[@]}" | sort -u); do
  status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$pkg" 2>/dev/null || true)
  [[ $status == ii* ]] || missing+=("$pkg")
done
[ ${#missing[@]} -gt 0 ] || exit 0

echo "Installing: ${missing[*]}"
SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo > /dev/null || { echo "Run this as root, or install sudo: the packages above are missing." >&2; exit 1; }
  SUDO=(sudo)
fi
"${SUDO[@]}" apt-get update
"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
