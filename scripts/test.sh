#!/usr/bin/env bash
# Installs what building and testing need (only what is missing), then builds
# and runs the whole test suite twice, two tests at a time: an optimised
# build, with the checks of real program runs, the installed program and the
# Debian package (lintian, AppStream, Valgrind); and a build under
# AddressSanitizer + UBSan. As root it also installs the package into this
# machine, runs it as an ordinary user and purges it. Last, every fuzz
# target runs for a bounded time. Each stage prints how long it took.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh build test
export QT_QPA_PLATFORM=offscreen
stage_start=$SECONDS
stage() {  # NAME: ends the previous stage with its time, begins the next
  [ -z "${stage_name:-}" ] || echo "-- $stage_name: $((SECONDS - stage_start)) s"
  stage_name=$1
  stage_start=$SECONDS
  [ -z "$1" ] || echo "== $1"
}
for preset in test asan; do
  stage "$preset: configure"
  cmake --preset "$preset"
  stage "$preset: build"
  cmake --build --preset "$preset"
  stage "$preset: tests"
  ctest --preset "$preset"
done
stage "the Debian package, installed into this machine"
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: installing into the machine needs root (CI runs this as root)"
elif [[ $(dpkg-query -W -f='${db:Status-Abbrev}' tovela 2>/dev/null || true) == ?i* ]]; then
  echo "skipped: a tovela package is installed here already, and this check would purge it"
else
  # The package the optimised run built and checked.
  bash tests/install/system_package_test.sh build/test/test-package
fi
stage "fuzz targets"
bash scripts/fuzz.sh
stage ""
echo "all stages passed in $SECONDS s"
