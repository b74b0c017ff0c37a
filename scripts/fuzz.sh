#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each for the given
# number of seconds (default 60), starting from the committed seed corpus. Exits non-zero
# on any finding; the crashing input is left in build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

cmake -S tests/fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz

mkdir -p build-fuzz/findings
status=0
for target in options numbers; do
    work="build-fuzz/corpus-$target"
    mkdir -p "$work"
    echo "Fuzzing the $target reader for ${seconds}s"
    if ! build-fuzz/fuzz_$target -max_total_time="$seconds" -max_len=256 -print_final_stats=1 \
        -artifact_prefix=build-fuzz/findings/$target- "$work" "tests/fuzz/corpus/$target" \
        >"build-fuzz/$target.log" 2>&1; then
        echo "fuzz_$target found a failure:" >&2
        tail -40 "build-fuzz/$target.log" >&2
        status=1
    else
        grep -E "stat::number_of_executed_units|Done" "build-fuzz/$target.log" | tail -2
    fi
done
exit $status
