/*
 * Writes the summary as context lines, one header row and one row per cell. Header and rows are
 * built by separate loops over the same lists of measures, statistics, ratios and costs, so the
 * two sequences must stay in step: a column added or moved in one has to change in the other, or
 * values end up under the wrong names.
 */
#include "programs/vecsum-report/output/TsvWriter.h"

#include "programs/common/Cell.h"
#include "programs/common/Utf8.h"

namespace vecsum {

void TsvWriter::write(std::ostream& out, const Summary& summary) {
   context(out, ContextLines::of(summary));
   out << "vectors\tstyle\tsize\truns";
   for (const Summary::Measure& measure : Summary::measures)
      for (const Summary::Statistic& statistic : Summary::statistics)
         out << '\t' << measure.name << '_' << statistic.name;
   for (const Summary::Ratio& ratio : Summary::ratios)
      out << '\t' << ratio.name;
   // A second pass over the ratios, so the plain ratio columns stand together before the per-run
   // groups of three.
   for (const Summary::Ratio& ratio : Summary::ratios)
      out << '\t' << ratio.name << "_per_run\t" << ratio.name << "_low\t" << ratio.name << "_high";
   out << "\tnoise_pct\tnoisy";
   // Costs that are also listed ratios already have their columns above; skipping them avoids
   // duplicate names. The row loop applies the same test.
   for (const Summary::Ratio& ratio : Summary::costs)
      if (!Summary::listed(ratio))
         out << '\t' << ratio.name << '\t' << ratio.name << "_per_run\t" << ratio.name << "_low\t"
             << ratio.name << "_high";
   out << "\tcpu_coarse\n";
   for (const auto& [sum, style, size] : Cell::all()) {
      const Summary::Cell& cell = summary.cell(sum, style, size);
      out << Cell{sum, style, size}.columns() << '\t' << cell.cycles.count();
      // Two member pointers pick the figure: the first selects the measure's statistics within the
      // cell, the second the function to call on them. A measure that is not shown yields NA,
      // which keeps the later columns in place.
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
      out << '\t' << summary.number(cell.noise(), 3) << '\t' << (cell.noisy() ? "yes" : "no");
      for (const Summary::Ratio& ratio : Summary::costs)
         if (!Summary::listed(ratio)) {
            out << '\t' << summary.number(summary.ratio(ratio, sum, size));
            paired(out, summary, summary.perRun(ratio, sum, size));
         }
      out << '\t' << (cell.coarse ? "yes" : "no") << '\n';
   }
}

void TsvWriter::context(std::ostream& out, const std::vector<ContextLines::Line>& lines) {
   for (const ContextLines::Line& line : lines)
      out << "# " << line.key << ": " << Utf8::shown(ContextLines::shown(line.value)) << '\n';
}

// Writes its own leading tab, so callers add no separator before it. The order estimate, low, high
// matches the header's `_per_run`, `_low`, `_high`.
void TsvWriter::paired(std::ostream& out, const Summary& summary,
                       const Summary::PairedRatio& paired) {
   out << '\t' << summary.number(paired.estimate) << '\t' << summary.number(paired.low) << '\t'
       << summary.number(paired.high);
}

} // namespace vecsum
