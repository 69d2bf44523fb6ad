#pragma once

#include <ostream>

namespace vecsum {

// The one interface of the writers of vecsum-report's outputs: the table,
// the JSON, the Markdown, the Google Benchmark JSON and the chart each write
// a `Report` (a summary's, SummaryReport, or a comparison's,
// ComparisonReport) to a stream, and only format what it holds.
template <typename Report>
class Writer {
public:
   Writer() = default;
   Writer(const Writer&) = delete;
   Writer& operator=(const Writer&) = delete;
   virtual ~Writer() = default;

   virtual void write(std::ostream& out, const Report& report) const = 0;
};

} // namespace vecsum
