#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program with build/run/ as its working
# directory (where it keeps option.dat and finds sound/).
set -euo pipefail
cd "$(dirname "$0")"
. scripts/setup.sh

install_packages "${RUN_PACKAGES[@]}"
# Only what it starts: the program, whose build also puts sound/ into build/run/; not the tests.
configure_build
cmake --build build --target tsifrokhod

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "Нет графического дисплея (DISPLAY не задан): программу можно запустить только на рабочем столе." >&2
    exit 1
fi
cd build/run
exec ../tsifrokhod
