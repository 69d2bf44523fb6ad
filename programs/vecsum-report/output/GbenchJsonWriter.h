#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "programs/vecsum-report/input/Readings.h"
#include "programs/vecsum-report/summary/Summary.h"

namespace vecsum {

// The runs in the JSON format of Google Benchmark (--benchmark_format=json
// with --benchmark_repetitions), so that the tools and dashboards that read
// it take them as they are:
//   {"context": {"date": ..., "host_name": ..., "executable": ..., "num_cpus": ...,
//                "mhz_per_cpu": ..., "cpu_scaling_enabled": ..., "caches": [...],
//                "load_avg": [...], "library_build_type": ..., "processor": ...},
//    "benchmarks": [{"name": "dynamic_vectors/vectors:2/size:10", "family_index": 0,
//                    "per_family_instance_index": 0, "run_name": ..., "run_type": "iteration",
//                    "repetitions": 5, "repetition_index": 0, "threads": 1,
//                    "iterations": 1000000, "real_time": ..., "cpu_time": ...,
//                    "time_unit": "ns", "cycles": ..., "cycles_per_element": ...}, ...,
//                   {"name": "dynamic_vectors/vectors:2/size:10_mean", ...,
//                    "run_type": "aggregate", "aggregate_name": "mean",
//                    "aggregate_unit": "time", "iterations": 5, ...}, ...]}
// One benchmark per cell, its runs as the repetitions; an iteration is one
// sum of the cell's vectors. real_time is the run's time-stamp-counter cycles
// per iteration at one stated rate (see Rate), the same for every file of one
// machine, so that a comparison of two files ranks the runs as their cycles
// do: the readings hold no wall-clock time. cpu_time is the run's CPU time
// per iteration, except in a cell whose CPU time is too short to read in some
// run (the summary's cpu_coarse): there it is real_time in every repetition,
// never a 0 that a reader would take for a CPU time, and the counter
// cpu_time_from_cycles is 1. With more than one run each benchmark is followed
// by the aggregates mean, median, stddev and cv, as Google Benchmark writes
// them. The context describes this machine only for runs taken here
// (`here`); for runs read from files it holds what the readings tell and
// leaves out what they do not.
class GbenchJsonWriter {
public:
   static void write(std::ostream& out, const std::vector<Readings>& runs, const Summary& summary,
                     bool here);

   // "dynamic_vectors/vectors:2/size:10": the style as a name, the sum and
   // the size as named arguments.
   static std::string benchmarkName(int sum, int style, int size);
};

} // namespace vecsum
