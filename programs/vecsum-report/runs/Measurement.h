#pragma once

#include "programs/common/Layout.h"

namespace vecsum {

// One whole run of the benchmark in this process: the 36 measurements of
// vecsum-bench in its order, with fresh operands, `repetitions` repetitions
// each. `goOn()` is asked before every measurement (never during one); when
// it answers false the run stops there and the result is false.
//
// The CPU times are those of ProcessTimer (CLOCK_PROCESS_CPUTIME_ID), the
// cycles those of vecsum-bench's timer.
//
// Defined in Measurement.cpp, the one translation unit of vecsum-report that
// includes the kernels and the library: the rest of the tool only reads and
// writes text.
bool measureRun(BenchmarkResults& results, long repetitions, bool (*goOn)());

// What the saved readings call the clock of measureRun's CPU times.
const char* cpuClock();

// The bytes of one vector of the library's blocked evaluation in this build
// (from the target flags), for the context that names the build.
int vectorBytes();

} // namespace vecsum
