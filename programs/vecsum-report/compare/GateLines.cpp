/*
 * Turns the gate's answer into sentences for the user. Comparison::gate does the judging; `of`
 * copies its status and words its findings one by one, in the order the gate gives them. A drift
 * replaces the findings by a single line, while the warning about coarse readings is given either
 * way. For a row that could not be judged, the explanation comes from RowNote where the row has a
 * note that fits, and otherwise from the numbers of runs.
 */
#include "programs/vecsum-report/compare/GateLines.h"

#include <cstddef>

#include "programs/common/Format.h"
#include "programs/vecsum-report/compare/CompareContext.h"
#include "programs/vecsum-report/compare/RowNote.h"

namespace vecsum {

GateLines GateLines::of(const Comparison& comparison, double percent) {
   const Comparison::Gate gate = comparison.gate(percent);
   GateLines result;
   result.status = gate.status;
   // Stands before the check for a drift, whose early return would otherwise lose this warning.
   if (gate.openRows > 0)
      result.warnings.push_back(
          "readings of " + std::to_string(comparison.printedDigits()) +
          " digits leave the ratios of " + std::to_string(gate.openRows) +
          (gate.openRows == 1 ? " row" : " rows") + " open by more than the limit of " +
          Format::number(percent) +
          "% alone: the gate finds a slowdown there only once it is that much larger; " +
          RowNote::exactAdvice);
   // The status was copied above, so returning here changes only the words: one line for the whole
   // comparison instead of one for each finding.
   if (gate.drifted) {
      result.lines.push_back("could not judge: " + CompareContext::drifts(comparison) +
                             ": runs taken one side after the other turn a drift into a "
                             "difference; take them interleaved (compare --run), or judge "
                             "them as they are with --allow-drift");
      return result;
   }
   for (const Comparison::Gate::Finding& finding : gate.findings)
      result.lines.push_back(finding.kind == Comparison::Gate::Unjudged
                                 ? "could not judge " + rowName(finding) + ": " +
                                       reason(comparison, *finding.row)
                                 : slower(finding, percent));
   return result;
}

// A finding without a cell is about the geometric mean, so `cell` must be tested before it is
// used.
std::string GateLines::rowName(const Comparison::Gate::Finding& finding) {
   return finding.cell ? finding.cell->keyed() : "the geometric mean";
}

// Gives both the bound, which is what the gate found over the limit, and the measured ratio of the
// row.
std::string GateLines::slower(const Comparison::Gate::Finding& finding, double percent) {
   const std::string how =
       finding.kind == Comparison::Gate::SlowerWithoutSlowRuns ? " without the slow runs" : "";
   return (finding.cell ? std::string("a cell is slower") : "the geometric mean is slower") +
          " by more than " + Format::number(percent) + "%" + how + ": " + rowName(finding) +
          ", NEW / BASE at least " + Format::number(finding.bound, 4) + " (ratio " +
          Format::number(finding.row->ratio, 4) + ")";
}

std::string GateLines::reason(const Comparison& comparison, const Comparison::Row& row) {
   const std::size_t needed = comparison.gateRunsNeeded();
   const std::string note = RowNote::of(comparison, row);
   // A note counts as the reason only if the row itself went unjudged. The advice on runs is added
   // only if a side is short of them: with 8 needed, 10 and 6 runs get it, 10 and 8 do not.
   if (!row.judged && !note.empty())
      return note + (row.baseRuns < needed || row.newRuns < needed
                         ? "; the gate needs " + std::to_string(needed) + " runs a side"
                         : "");
   // Also reached by a row that the comparison did judge: the gate's bound has its own confidence,
   // with alpha divided by gateRows, and its own number of runs needed.
   return std::to_string(row.baseRuns) + " and " + std::to_string(row.newRuns) +
          " runs are too few for the gate's bound at confidence 1 - alpha / " +
          std::to_string(Comparison::gateRows) + "; it needs " + std::to_string(needed) +
          " runs a side";
}

} // namespace vecsum
