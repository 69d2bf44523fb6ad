// vecsum-bench: the sums of 2 and of 10 vectors at six sizes, in three styles,
// 1,000,000 repetitions per measurement; four tab-separated tables at the end.
// Arguments are ignored.
#include "programs/vecsum-bench/Benchmark.h"
#include "programs/vecsum-bench/Report.h"

int main() {
   vecsum::Benchmark benchmark;
   BenchmarkResults results{};
   benchmark.run(results);
   printReport(results);
   return 0;
}
