#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them. Measurements, not tests: compare the ratios
# measured within one run (e.g. the engine's real-time factor), not absolute times across machines.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release
cmake --build build-release --target tessaline_bench -j "$(nproc)"
exec build-release/bench/tessaline_bench "$@"
