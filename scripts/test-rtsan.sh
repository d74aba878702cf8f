#!/usr/bin/env bash
# The RealtimeSanitizer stage: builds the real-time tests with clang-22 and -fsanitize=realtime
# and runs them. The processor's block functions and the engine's process() are marked
# TESSALINE_NONBLOCKING; the tests drive them as a host would, and the sanitizer stops the program
# with a report at any lock, allocation or system call made inside them. Prints ctest's count;
# the exit status is non-zero on any failure, the build's included.
set -uo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh build tests clang || exit 1

build=build-rtsan
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DTESSALINE_WERROR=ON \
    -DCMAKE_C_COMPILER=clang-22 -DCMAKE_CXX_COMPILER=clang++-22 \
    -DTESSALINE_SANITIZE=realtime -DTESSALINE_BUILD_BENCH=OFF || exit 1
cmake --build "$build" --target tessaline_rtsan_tests -j "$jobs" || exit 1

options="halt_on_error=1"
symbolizer=$(scripts/find-symbolizer.sh)
if [ -n "$symbolizer" ]; then
    options="$options:external_symbolizer_path=$symbolizer"
fi

cd "$build" && RTSAN_OPTIONS="$options" \
    ctest --no-tests=error --output-on-failure -R '^rtsan\.' --timeout 600
