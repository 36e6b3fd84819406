// Entry point of the benchmark program; each benchmark lives in its own file
// in this folder and registers itself.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
