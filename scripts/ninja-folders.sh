#!/usr/bin/env bash
# Usage: ninja-folders.sh PRESET... : readies build/PRESET for the presets'
# Ninja generator. A folder that an earlier, Make-based preset configured
# keeps its outputs but loses its cache, since CMake will not change the
# generator of a folder; the next configure starts it afresh.
set -euo pipefail
cd "$(dirname "$0")/.."
for preset in "$@"; do
  cache=build/$preset/CMakeCache.txt
  if [ -f "$cache" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$cache"; then
    rm -rf "$cache" "build/$preset/CMakeFiles"
  fi
done
