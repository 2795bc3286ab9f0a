#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (offscreen, with a
# private HOME per test program).
source "$(dirname "$0")/scripts/env.sh"
hd_install
hd_build
export QT_QPA_PLATFORM=offscreen
cd "$BUILD"
ctest --output-on-failure --parallel "$(nproc)" "$@"
