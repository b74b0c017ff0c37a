#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the format and lint checks
# (scripts/lint.sh), the unit, window and end-to-end tests with CTest under a virtual
# display and a software sound server of its own (stopped again at the end), a short
# fuzzing run, and the unit and window tests once more under AddressSanitizer and
# UndefinedBehaviorSanitizer.
#   ./test.sh           everything, a few minutes
#   ./test.sh --long    longer fuzzing and more kills of a save in progress
#   ./test.sh --quick   CTest in the normal build only
#   ./test.sh --loaded  CTest five times in a row while stress-ng keeps every core busy
set -euo pipefail
cd "$(dirname "$0")"
. scripts/setup.sh

mode=normal
case "${1:-}" in
    --long) mode=long ;;
    --quick) mode=quick ;;
    --loaded) mode=loaded ;;
    "") ;;
    *) echo "usage: ./test.sh [--long | --quick | --loaded]" >&2; exit 2 ;;
esac

install_packages "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"
build_program

# A file not in the project's format, or a finding of clang-tidy or cppcheck, fails the run.
case "$mode" in normal | long) scripts/lint.sh ;; esac

. scripts/desktop.sh
start_desktop
trap stop_desktop EXIT

if [ "$mode" = loaded ]; then
    # The tests that time or record anything must hold on a busy machine.
    stress-ng --cpu "$(nproc)" --timeout 4h --quiet &
    stress_pid=$!
    trap 'kill "$stress_pid" 2>/dev/null || true; stop_desktop' EXIT
    for run in 1 2 3 4 5; do
        started=$(date +%s)
        ctest --test-dir build --output-on-failure --timeout 900 ||
            { echo "Run $run of 5 under load failed." >&2; exit 1; }
        echo "Run $run of 5 under load ($(nproc) stress-ng workers) passed in $(($(date +%s) - started)) s."
    done
    exit 0
fi

[ "$mode" = long ] && export TSIFROKHOD_KILLS=20000
ctest --test-dir build --output-on-failure --timeout 900

took() {
    echo "$1 in $((SECONDS / 60)) min $((SECONDS % 60)) s."
}
[ "$mode" = quick ] && { took "The CTest suite passed"; exit 0; }

scripts/fuzz.sh "$([ "$mode" = long ] && echo 900 || echo 60)"

echo "The unit and window tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTSIFROKHOD_SANITIZE=ON >/dev/null
cmake --build build-asan
TSIFROKHOD_KILLS=200 ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir build-asan -L unit --output-on-failure --timeout 900
took "All tests passed"
