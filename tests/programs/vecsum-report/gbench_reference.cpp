// The smallest benchmark of Google Benchmark: what its JSON output looks like,
// the reference for the shape of vecsum-report --gbench-json.
#include <benchmark/benchmark.h>

#include <vector>

namespace {

void addTwoVectors(benchmark::State& state) {
   const std::vector<double> a(10, 1.5), b(10, 3.0);
   std::vector<double> result(10);
   // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores): the loop of Google Benchmark
   for (auto _ : state) {
      for (std::size_t i = 0; i < result.size(); ++i)
         result[i] = a[i] + b[i];
      benchmark::DoNotOptimize(result.data());
      benchmark::ClobberMemory();
   }
}
BENCHMARK(addTwoVectors);

} // namespace

BENCHMARK_MAIN();
