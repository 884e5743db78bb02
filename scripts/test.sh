#!/usr/bin/env bash
# Installs what is needed, then builds and runs the whole test suite twice
# (an optimised build, and a build under AddressSanitizer + UBSan), then runs
# every fuzz target for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen
for preset in test asan; do
  echo "== $preset build"
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
echo "== fuzz targets"
bash scripts/fuzz.sh
