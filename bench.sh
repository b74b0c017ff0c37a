#!/usr/bin/env bash
# The benchmarks (never part of ./test.sh): installs what is missing, builds the program and
# the benchmark tools into build/, starts a desktop of its own (Xvfb with openbox, PulseAudio
# with a null sink), measures the program against a reference program of our own, prints
# every figure and writes them into bench/README.md. See bench/README.md for what is measured.
#   ./bench.sh          the full run, about 28 minutes (cues: ten minutes under load, 8.5
#                       with no load)
#   ./bench.sh --quick  fewer and shorter runs, for development; bench/README.md is left alone
set -euo pipefail
cd "$(dirname "$0")"
. scripts/setup.sh

# What the benchmarks need besides the program's own packages: the desktop of the tests,
# callgrind, the X and PulseAudio headers of the X client, and Python for the report.
BENCH_PACKAGES=(
    xvfb xauth openbox x11-utils pulseaudio pulseaudio-utils
    valgrind stress-ng
    libx11-dev libxdamage-dev libxfixes-dev libxtst-dev libpulse-dev
    python3
)

quick=()
case "${1:-}" in
    --quick) quick=(--quick) ;;
    "") ;;
    *) echo "usage: ./bench.sh [--quick]" >&2; exit 2 ;;
esac

install_packages "${RUN_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"

# build/ goes back to what ./test.sh builds afterwards: the benchmark targets stay out of it.
restore_build() {
    cmake -S . -B build -DTSIFROKHOD_BENCH=OFF >/dev/null || true
}
trap restore_build EXIT
build_program -DTSIFROKHOD_BENCH=ON

. scripts/desktop.sh
start_desktop
trap 'stop_desktop; restore_build' EXIT
/usr/bin/python3 bench/run_bench.py --build build --command "./bench.sh${1:+ $1}" "${quick[@]}"
