#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "programs/vecsum-report/runs/Context.h"

namespace vecsum {

// Where and how the runs of a summary were taken, as data: each key of the
// origin as the different values that the runs tell (in order of first
// appearance; none where no run tells it), the counts as numbers, what the
// runs' checks found, and the machine's notes. Nothing in it stands for a
// value that is not known: the writers say how they show one.
struct SummaryContext {
   std::vector<std::string> processor, compiler, flags, label, host, binary, source;
   std::size_t runs = 0;
   std::vector<long> repetitions;
   std::vector<std::string> taken;
   // When the summary is made (UTC, ISO 8601).
   std::string date;
   // The rate of the time-stamp counter that the readings' CPU times imply,
   // in GHz, to the digits it is shown with; none where no reading of CPU
   // time is fine enough.
   std::optional<long double> tscGhz;
   // The runs that an interval of the style ratios needs.
   std::size_t ratioRunsNeeded = 0;

   // A run with readings of no cycles, in how many cells (run counted from 0).
   struct ZeroReadings {
      std::size_t run;
      int cells;
   };
   std::vector<ZeroReadings> zeroReadings;

   // A run slower in all cells at once (run counted from 0), by `percent`
   // in its median cell, and when it was taken where known.
   struct SlowRun {
      std::size_t run;
      double percent;
      std::optional<std::string> taken;
   };
   std::vector<SlowRun> slowRuns;

   // What the machine did while the runs were taken, where that is known.
   std::vector<Context::Note> notes;
};

} // namespace vecsum
