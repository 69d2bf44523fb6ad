#include "programs/vecsum-report/runs/Measurement.h"

#include "programs/vecsum-bench/Benchmark.h"

namespace vecsum {

bool measureRun(BenchmarkResults& results, long repetitions, bool (*goOn)()) {
   Benchmark benchmark;
   return benchmark.run(results, repetitions, goOn);
}

int vectorBytes() {
   return 32;
}

} // namespace vecsum
