#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test with CTest under a virtual display
# and a software sound server of its own, which it stops again at the end.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/setup.sh

install_packages "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
build_program

. scripts/desktop.sh
start_desktop
trap stop_desktop EXIT

ctest --test-dir build --output-on-failure --timeout 600 "$@"
