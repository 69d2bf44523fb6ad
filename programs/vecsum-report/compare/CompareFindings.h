#pragma once

#include <cstddef>
#include <vector>

#include "programs/common/Cell.h"
#include "programs/vecsum-report/compare/Comparison.h"
#include "programs/vecsum-report/input/Readings.h"
#include "programs/vecsum-report/summary/Summary.h"

namespace vecsum {

// What a comparison finds beside its verdicts, found once, as data: its
// context lines and its writers word them.
struct CompareFindings {
   // The runs each side needs for a verdict, when a side has fewer; 0 when
   // both have enough.
   std::size_t runsNeeded = 0;
   // The cells where the runs of BASE or of NEW stray by more than
   // Summary::noisyPercent.
   std::vector<Cell> noisy;

   static CompareFindings of(const std::vector<Readings>& base, const std::vector<Readings>& fresh,
                             const Comparison& comparison) {
      CompareFindings found;
      const std::size_t needed = comparison.runsNeeded();
      if (base.size() < needed || fresh.size() < needed)
         found.runsNeeded = needed;
      for (const Cell& cell : Cell::all()) {
         const Comparison::Row& row = comparison.row(cell.sum, cell.style, cell.size);
         if (row.baseNoise > Summary::noisyPercent || row.newNoise > Summary::noisyPercent)
            found.noisy.push_back(cell);
      }
      return found;
   }
};

} // namespace vecsum
