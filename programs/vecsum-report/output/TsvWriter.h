#pragma once

#include <ostream>
#include <vector>

#include "programs/common/Format.h"
#include "programs/common/Layout.h"
#include "programs/vecsum-report/output/ContextLines.h"
#include "programs/vecsum-report/summary/Summary.h"

namespace vecsum {

// The summary as tab-separated values: the context as comment lines "# key:
// value", then a header row and one row per cell (sum, style, size), sums and
// styles in the report's order. The ratios belong to a sum and a size and
// stand on each of its three rows; the noise belongs to the row's cell, and
// so does cpu_coarse: CPU times too short for their clock, whose figures per
// element are NA. Figures carry no more digits than the readings.
class TsvWriter {
public:
   static void write(std::ostream& out, const Summary& summary);

   // The lines of a context as comment lines "# key: value".
   static void context(std::ostream& out, const std::vector<ContextLines::Line>& lines);

private:
   static void paired(std::ostream& out, const Summary& summary,
                      const Summary::PairedRatio& paired);
};

} // namespace vecsum
