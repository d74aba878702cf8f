#include <benchmark/benchmark.h>

// The one main of the benchmark program; every other bench/*.cpp only registers benchmarks.
BENCHMARK_MAIN();
