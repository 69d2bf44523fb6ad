#pragma once

#include <cstddef>
#include <vector>

#include "programs/common/Cell.h"

namespace vecsum {

// What a summary finds beside its figures, found once, as data: its context
// lines and every writer word them.
struct Findings {
   // The runs that an interval of the style ratios needs, when there are
   // fewer; 0 when there are enough.
   std::size_t runsNeeded = 0;
   // The cells whose cycles per element stray beyond Summary::noisyPercent.
   std::vector<Cell> noisy;
   // The cells with a CPU time too coarse for nanoseconds per element.
   std::vector<Cell> coarse;
};

} // namespace vecsum
