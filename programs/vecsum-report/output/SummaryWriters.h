#pragma once

#include "programs/vecsum-report/output/SummaryReport.h"
#include "programs/vecsum-report/output/Writer.h"
#include "programs/vecsum-report/summary/OutputFormat.h"

namespace vecsum {

// The writers of a summary behind their one interface: TsvWriter,
// JsonWriter, MarkdownWriter and GbenchJsonWriter for standard output,
// SvgChart for the chart.
class SummaryWriters {
public:
   static const Writer<SummaryReport>& text(OutputFormat format);

   static const Writer<SummaryReport>& chart();
};

} // namespace vecsum
