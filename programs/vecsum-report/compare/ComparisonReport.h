#pragma once

#include <string>
#include <vector>

#include "programs/vecsum-report/compare/CompareFindings.h"
#include "programs/vecsum-report/compare/Comparison.h"
#include "programs/vecsum-report/output/ContextLines.h"

namespace vecsum {

// What the writers of a comparison write from: the comparison and what it
// found, its context lines (CompareContext), the lines after its table and
// those of them that found something (the Markdown's warnings);
// for the chart the names of the two sides and the threshold; the
// confidence of the intervals.
struct ComparisonReport {
   const Comparison& comparison;
   const CompareFindings& findings;
   const std::vector<ContextLines::Line>& context;
   const std::vector<ContextLines::Line>& after;
   const std::vector<ContextLines::Line>& found;
   std::string baseName, newName;
   double threshold;
   double confidence;
};

} // namespace vecsum
