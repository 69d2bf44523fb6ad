#pragma once

#include <ostream>

#include "programs/common/Format.h"
#include "programs/common/Layout.h"
#include "programs/common/Utf8.h"
#include "programs/vecsum-report/summary/Summary.h"

namespace vecsum {
namespace {

// The summary as tab-separated values: the context as comment lines "# key:
// value", then a header row and one row per cell (sum, style, size), sums and
// styles in the report's order. The ratios belong to a sum and a size and
// stand on each of its three rows; the noise belongs to the row's cell, and
// so does cpu_coarse: CPU times too short for their clock, whose figures per
// element are NA. Figures carry no more digits than the readings.
class TsvWriter {
public:
   static void write(std::ostream& out, const Summary& summary) {
      for (const Summary::Field& field : summary.context())
         out << "# " << field.key << ": "
             << (field.kind == Summary::Field::Missing ? "unknown" : Utf8::shown(field.value))
             << '\n';
      out << "vectors\tstyle\tsize\truns";
      for (const Summary::Measure& measure : Summary::measures)
         for (const Summary::Statistic& statistic : Summary::statistics)
            out << '\t' << measure.name << '_' << statistic.name;
      for (const Summary::Ratio& ratio : Summary::ratios)
         out << '\t' << ratio.name;
      for (const Summary::Ratio& ratio : Summary::ratios)
         out << '\t' << ratio.name << "_per_run\t" << ratio.name << "_low\t" << ratio.name
             << "_high";
      out << "\tnoise_pct\tnoisy";
      for (const Summary::Ratio& ratio : Summary::costs)
         if (!Summary::listed(ratio))
            out << '\t' << ratio.name << '\t' << ratio.name << "_per_run\t" << ratio.name
                << "_low\t" << ratio.name << "_high";
      out << "\tcpu_coarse\n";
      for (int sum = 0; sum < Layout::sumCount; ++sum)
         for (int style = 0; style < Layout::styleCount; ++style)
            for (int size = 0; size < Layout::sizeCount; ++size) {
               const Summary::Cell& cell = summary.cell(sum, style, size);
               out << Layout::vectors[sum] << '\t' << Layout::styleName(style) << '\t'
                   << Layout::size(size) << '\t' << cell.cycles.count();
               for (const Summary::Measure& measure : Summary::measures)
                  for (const Summary::Statistic& statistic : Summary::statistics)
                     out << '\t'
                         << (Summary::shown(cell, measure)
                                 ? summary.number(((cell.*measure.statistics).*statistic.value)())
                                 : "NA");
               for (const Summary::Ratio& ratio : Summary::ratios)
                  out << '\t' << summary.number(summary.ratio(ratio, sum, size));
               for (const Summary::Ratio& ratio : Summary::ratios)
                  paired(out, summary, summary.perRun(ratio, sum, size));
               out << '\t' << summary.number(cell.noise(), 3) << '\t'
                   << (cell.noisy() ? "yes" : "no");
               for (const Summary::Ratio& ratio : Summary::costs)
                  if (!Summary::listed(ratio)) {
                     out << '\t' << summary.number(summary.ratio(ratio, sum, size));
                     paired(out, summary, summary.perRun(ratio, sum, size));
                  }
               out << '\t' << (cell.coarse ? "yes" : "no") << '\n';
            }
   }

private:
   static void paired(std::ostream& out, const Summary& summary,
                      const Summary::PairedRatio& paired) {
      out << '\t' << summary.number(paired.estimate) << '\t' << summary.number(paired.low) << '\t'
          << summary.number(paired.high);
   }
};

} // namespace
} // namespace vecsum
