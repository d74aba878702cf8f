#!/usr/bin/env bash
# Installs the dependencies, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs all tests under a virtual X display; then builds the threaded tests with
# ThreadSanitizer and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs="$(nproc)"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTESSALINE_SANITIZE=address -DTESSALINE_BUILD_BENCH=OFF
cmake --build build-asan -j "$jobs"

# JUCE's leak detector reports leaks in Debug builds; LeakSanitizer would also report the
# one-off allocations of X11 and fontconfig.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1"
(cd build-asan && xvfb-run -a -s "-screen 0 1920x1200x24" \
    ctest --no-tests=error --output-on-failure -j "$jobs" --timeout 600)

cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DTESSALINE_SANITIZE=thread -DTESSALINE_BUILD_BENCH=OFF
tsan_targets=$(cmake --build build-tsan --target help | sed -n 's/^\.\.\. \(tessaline_threaded_tests\)$/\1/p')
if [ -n "$tsan_targets" ]; then
    cmake --build build-tsan --target tessaline_threaded_tests -j "$jobs"
    (cd build-tsan && TSAN_OPTIONS="halt_on_error=1" \
        ctest --no-tests=error --output-on-failure -R '^threaded\.' --timeout 600)
fi
