#!/usr/bin/env bash
# Format and lint: every C++ file as .clang-format has it, clang-tidy with .clang-tidy over
# the program's sources and the tests, and cppcheck over the program's sources. Exits
# non-zero on any finding. Needs build/ configured (for compile_commands.json); ./test.sh
# runs it after the build.
set -euo pipefail
cd "$(dirname "$0")/.."

status=0
mapfile -t all < <(git ls-files '*.cpp' '*.h')
mapfile -t program < <(git ls-files 'app/*.cpp' 'audio/*.cpp' 'core/*.cpp' 'common/*.cpp' 'quiz/*.cpp' 'settings/*.cpp' 'progress/*.cpp')
# The fuzzers are built apart, with clang (scripts/fuzz.sh), so build/ has no compile command for them.
mapfile -t tests < <(git ls-files 'tests/*.cpp' ':(exclude)tests/fuzz/*')

echo "Format (clang-format)"
clang-format --dry-run -Werror "${all[@]}" || status=1

echo "Lint (clang-tidy)"
[ -f build/compile_commands.json ] || { echo "build/compile_commands.json is missing: configure build/ first" >&2; exit 1; }
printf '%s\n' "${program[@]}" "${tests[@]}" |
    xargs -P "$(nproc)" -n 1 clang-tidy -p build --quiet 2>/dev/null || status=1

echo "Lint (cppcheck)"
cppcheck --enable=warning,performance,portability --inline-suppr --std=c++20 --library=qt \
    --error-exitcode=1 --quiet -I . app audio core common quiz settings progress || status=1

[ "$status" -eq 0 ] && echo "Format and lint: no findings."
exit "$status"
