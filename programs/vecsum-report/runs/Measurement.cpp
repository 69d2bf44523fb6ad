/*
 * Runs the benchmark template with ProcessTimer as its timer, so CPU times come from the process
 * clock, and passes that clock's name and the vector width on.
 */
#include "programs/vecsum-report/runs/Measurement.h"

#include "library/containers/BlockEvaluator.h"
#include "programs/vecsum-bench/Benchmark.h"
#include "programs/vecsum-report/runs/ProcessTimer.h"

namespace vecsum {

bool measureRun(BenchmarkResults& results, long repetitions, bool (*goOn)()) {
   BasicBenchmark<ProcessTimer> benchmark;
   return benchmark.run(results, repetitions, goOn);
}

const char* cpuClock() {
   return ProcessTimer::clockName;
}

int vectorBytes() {
   return ZKR::Containers::BlockVectorBytes;
}

} // namespace vecsum
