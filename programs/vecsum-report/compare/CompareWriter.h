#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "programs/common/Format.h"
#include "programs/common/Layout.h"
#include "programs/vecsum-report/compare/Comparison.h"
#include "programs/vecsum-report/output/ContextLines.h"
#include "programs/vecsum-report/output/JsonWriter.h"
#include "programs/vecsum-report/summary/Precision.h"
#include "programs/vecsum-report/summary/Summary.h"

namespace vecsum {

// A comparison as tab-separated values (the context as comment lines "# key:
// value", a header row, one row per cell and the geometric mean row) or as one
// JSON document with the same names and figures.
class CompareWriter {
public:
   static constexpr const char* columns[] = {
       "vectors", "style", "size", "base_runs", "new_runs", "base_median", "new_median", "ratio",
       "ratio_low", "ratio_high", "p_value", "verdict", "p_method", "base_noise_pct",
       "new_noise_pct", "note",
       // Added after the first: the gate's bound, what the row could detect,
       // and its verdict without the runs slow in all cells.
       "gate_low", "detectable_pct", "runs_to_decide", "verdict_without_slow_runs"};

   // `after`: the lines under the table (in JSON, more of the context).
   static void tsv(std::ostream& out, const Comparison& comparison,
                   const std::vector<ContextLines::Line>& context,
                   const std::vector<ContextLines::Line>& after = {});

   static void json(std::ostream& out, const Comparison& comparison,
                    const std::vector<ContextLines::Line>& context,
                    const std::vector<ContextLines::Line>& after = {});

private:
   static std::string pMethod(const Comparison::Row& row);

   // The row of the comparison without its slow runs; null without any.
   static const Comparison::Row* without(const Comparison& comparison, int sum, int style,
                                         int size);

   static const Comparison::Row* without(const Comparison& comparison);

   static std::string withoutVerdict(const Comparison::Row* other);

   static std::string runsToDecide(const Comparison::Row& row);

   // The figures that come from the cycles (medians, ratios, their bounds,
   // the noise) follow the precision of the readings; the p-value comes from
   // the ranks of the runs and has its own four digits. `row` is one of
   // `comparison`.
   static void tsvFigures(std::ostream& out, const Comparison& comparison,
                          const Comparison::Row& row, const Comparison::Row* other);

   // As in the table, at the precision of the readings; the p-value to six
   // digits.
   static void jsonFigures(std::ostream& out, const Comparison& comparison,
                           const Comparison::Row& row, const Comparison::Row* other);
};

} // namespace vecsum
