#include <benchmark/benchmark.h>
// Placeholder until the link benchmarks land; measures nothing of the project.
static void Placeholder(benchmark::State& state) { for (auto _ : state) benchmark::DoNotOptimize(state.iterations()); }
BENCHMARK(Placeholder);
