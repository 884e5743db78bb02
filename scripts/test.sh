#!/usr/bin/env bash
# Installs what building and testing need (only what is missing), then builds
# and runs the whole test suite twice, two tests at a time: an optimised
# build (GCC), with the checks of real program runs, the installed program
# and the Debian package (lintian, AppStream, Valgrind); and a build under
# AddressSanitizer + UBSan (clang), which also holds the fuzz targets. As
# root it also installs the package into this machine, runs it as an
# ordinary user and purges it. Last, every fuzz target runs for a bounded
# time. Each stage prints how long it took.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh build test
export QT_QPA_PLATFORM=offscreen
logs=$(mktemp -d)
background=
finish() {
  [ -z "$background" ] || kill -- -"$background" 2> /dev/null || true
  rm -rf "$logs"
}
trap finish EXIT
stage_start=$SECONDS
stage() {  # NAME: ends the previous stage with its time, begins the next
  [ -z "${stage_name:-}" ] || echo "-- $stage_name: $((SECONDS - stage_start)) s"
  stage_name=$1
  stage_start=$SECONDS
  [ -z "$1" ] || echo "== $1"
}

bash scripts/ninja-folders.sh test asan

stage "test: configure"
cmake --preset test
stage "test: build"
cmake --build --preset test

stage "test: tests (the sanitizer build begins beside them)"
# The optimised tests mostly wait on displays and the programs they start;
# the sanitizer build takes the processor time they leave, at the lowest
# priority, so that it never holds one of them up. Its own process group,
# so that a failed stage stops it.
setsid bash -c 'cmake --preset asan && nice -n 19 cmake --build --preset asan' \
  > "$logs/asan-build.log" 2>&1 &
background=$!
ctest --preset test

stage "the Debian package, installed into this machine"
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: installing into the machine needs root (CI runs this as root)"
elif [[ $(dpkg-query -W -f='${db:Status-Abbrev}' tovela 2>/dev/null || true) == ?i* ]]; then
  echo "skipped: a tovela package is installed here already, and this check would purge it"
else
  # The package the optimised run built and checked. The sanitizer tests,
  # which read the system's preset folder, start only after its purge.
  bash tests/install/system_package_test.sh build/test/test-package
fi

stage "asan: build (the rest)"
status=0
wait "$background" || status=$?
background=
if [ "$status" -ne 0 ]; then
  cat "$logs/asan-build.log"
  echo "the sanitizer build failed"
  exit "$status"
fi
tail -n 1 "$logs/asan-build.log"
stage "asan: tests"
ctest --preset asan

stage "fuzz targets"
bash scripts/fuzz.sh
stage ""
echo "all stages passed in $SECONDS s"
