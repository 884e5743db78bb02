#!/usr/bin/env bash
# Installs what building and running need (only what is missing), builds the
# program and starts it. Without a display it starts on a virtual one.
set -euo pipefail
cd "$(dirname "$0")/.."
headless=
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then headless=display; fi
bash scripts/install-deps.sh build $headless
bash scripts/ninja-folders.sh release
cmake --preset release > /dev/null
cmake --build --preset release
exe=build/release/src/tovela
if [ -n "$headless" ]; then
  echo "No display found: starting Tovela on a virtual X display (xvfb-run)." >&2
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$exe"
fi
exec "$exe"
