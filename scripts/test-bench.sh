#!/usr/bin/env bash
# CI stage: builds the whole Release configuration in build-bench, the tests included (an
# optimising compiler warns where the Debug stages' does not, and warnings are errors here), then
# runs every benchmark program once, briefly, so that none of them can stop building or running
# unnoticed. Times are printed, never judged. The last line counts the Release build and the
# programs: "N passed, M failed".
set -uo pipefail
cd "$(dirname "$0")/.."

programs=(tessaline_bench tessaline_editor_bench)
jobs="$(nproc)"

if ! cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTESSALINE_WERROR=ON -DTESSALINE_BUILD_BENCH=ON -DTESSALINE_BUILD_TESTS=ON \
    || ! cmake --build build-bench -j "$jobs"; then
    echo "the Release build with tests and benchmarks did not build"
    echo "0 passed, $((${#programs[@]} + 1)) failed"
    exit 1
fi

echo "=== Release build with tests and benchmarks: built, warnings in our own code being errors"
passed=1
failed=0

run()
{
    local name="$1"
    shift
    echo "=== $name"
    if "$@"; then
        passed=$((passed + 1))
    else
        echo "$name failed"
        failed=$((failed + 1))
    fi
}

# Debian builds its Google Benchmark library without NDEBUG, so the library prints "***WARNING***
# Library was built as DEBUG" before its table; the benchmarks themselves are built in Release.
echo "(The \"Library was built as DEBUG\" warning below is about Debian's libbenchmark; the benchmarks are built in Release.)"
run tessaline_bench build-bench/bench/tessaline_bench --benchmark_min_time=0.01
# The hosted editor at scales 1 and 2 needs a screen larger than 2160 x 1528.
run tessaline_editor_bench scripts/with-virtual-display.sh 2560x1700 \
    build-bench/bench/tessaline_editor_bench --seconds 1 --settle 0.5

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
