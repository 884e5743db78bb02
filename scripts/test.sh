#!/usr/bin/env bash
# Installs what building and testing need (only what is missing), then builds
# and runs the whole test suite twice (an optimised build, with the checks of
# the installed program and of the Debian package: lintian, AppStream; and a
# build under AddressSanitizer + UBSan). As root it also installs the package
# into this machine, runs it as an ordinary user and purges it. Last, every
# fuzz target runs for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh build test
export QT_QPA_PLATFORM=offscreen
for preset in test asan; do
  echo "== $preset build"
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
echo "== the Debian package, installed into this machine"
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: installing into the machine needs root (CI runs this as root)"
elif [[ $(dpkg-query -W -f='${db:Status-Abbrev}' tovela 2>/dev/null || true) == ?i* ]]; then
  echo "skipped: a tovela package is installed here already, and this check would purge it"
else
  bash tests/install/system_package_test.sh build/test
fi
echo "== fuzz targets"
bash scripts/fuzz.sh
