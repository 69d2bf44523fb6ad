#include "programs/vecsum-report/runs/Measurement.h"

#include "library/containers/BlockEvaluator.h"
#include "programs/vecsum-bench/Benchmark.h"

namespace vecsum {

bool measureRun(BenchmarkResults& results, long repetitions, bool (*goOn)()) {
   Benchmark benchmark;
   return benchmark.run(results, repetitions, goOn);
}

int vectorBytes() {
   return ZKR::Containers::BlockVectorBytes;
}

} // namespace vecsum
