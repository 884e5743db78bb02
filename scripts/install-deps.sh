#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing Tovela needs.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends \
  cmake g++ make \
  qt6-base-dev qt6-qpa-plugins libgl-dev qt6-translations-l10n \
  fonts-ipafont-gothic fontconfig \
  libgtest-dev libbenchmark-dev \
  clang libclang-rt-14-dev valgrind \
  poppler-utils \
  xvfb xauth xdotool
