#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them. Measurements, not tests: compare the ratios
# measured within one run (e.g. the engine's real-time factor), not absolute times across machines.
#
#   scripts/bench.sh [GOOGLE-BENCHMARK-OPTIONS]   the benchmark programs of bench/
#   scripts/bench.sh --editor [OPTIONS]           the built bundle's editor in a host under Xvfb:
#                                                 CPU per thread and of the X server, editor closed
#                                                 and open at scales 1 and 2 (options: see
#                                                 bench/hosted/HostedEditorBench.cpp)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build tests
# The same build folder as scripts/setup.sh, which leaves the tests and benchmarks out of it.
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DTESSALINE_WERROR=ON -DTESSALINE_BUILD_TESTS=ON -DTESSALINE_BUILD_BENCH=ON

if [ "${1:-}" = "--editor" ]; then
    shift
    cmake --build build-release --target tessaline_editor_bench -j "$(nproc)"
    exec scripts/with-virtual-display.sh 2560x1700 build-release/bench/tessaline_editor_bench "$@"
fi

cmake --build build-release --target tessaline_bench -j "$(nproc)"
exec build-release/bench/tessaline_bench "$@"
