#pragma once

#include "programs/vecsum-report/compare/ComparisonReport.h"
#include "programs/vecsum-report/output/Writer.h"
#include "programs/vecsum-report/summary/OutputFormat.h"

namespace vecsum {

// The writers of a comparison behind their one interface: CompareWriter's
// table and JSON and CompareMarkdownWriter for standard output (a
// comparison has no Google Benchmark JSON), CompareChart for the chart.
class ComparisonWriters {
public:
   static const Writer<ComparisonReport>& text(OutputFormat format);

   static const Writer<ComparisonReport>& chart();
};

} // namespace vecsum
