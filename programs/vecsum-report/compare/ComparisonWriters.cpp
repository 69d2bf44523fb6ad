/*
 * Adapts the writers of a comparison, whose parameter lists differ, to the one interface
 * Writer<ComparisonReport>, and picks one by output format. Each adapter hands on just those parts
 * of the report that its output uses. The adapters hold no state, so a single shared instance of
 * each serves all callers.
 */
#include "programs/vecsum-report/compare/ComparisonWriters.h"

#include "programs/vecsum-report/compare/CompareChart.h"
#include "programs/vecsum-report/compare/CompareMarkdownWriter.h"
#include "programs/vecsum-report/compare/CompareWriter.h"

namespace vecsum {

namespace {

class Tsv final : public Writer<ComparisonReport> {
public:
   void write(std::ostream& out, const ComparisonReport& report) const override {
      CompareWriter::tsv(out, report.comparison, report.context, report.after);
   }
};

class Json final : public Writer<ComparisonReport> {
public:
   void write(std::ostream& out, const ComparisonReport& report) const override {
      CompareWriter::json(out, report.comparison, report.context, report.after);
   }
};

class Markdown final : public Writer<ComparisonReport> {
public:
   // Passes `found`, the lines that found something, where the table and the JSON get the whole of
   // `after`.
   void write(std::ostream& out, const ComparisonReport& report) const override {
      CompareMarkdownWriter::write(out, report.comparison, report.findings, report.context,
                                   report.confidence, report.found);
   }
};

class Chart final : public Writer<ComparisonReport> {
public:
   void write(std::ostream& out, const ComparisonReport& report) const override {
      CompareChart::write(out, report.comparison, report.baseName, report.newName, report.threshold,
                          report.confidence);
   }
};

} // namespace

// The writers are made on the first call and live until the program ends, so callers may keep the
// reference and must not delete it.
const Writer<ComparisonReport>& ComparisonWriters::text(OutputFormat format) {
   static const Tsv tsv;
   static const Json json;
   static const Markdown markdown;
   switch (format) {
   case OutputFormat::Json:
      return json;
   case OutputFormat::Markdown:
      return markdown;
   // A GbenchJson that got this far would be written as the table, since it leaves the switch for
   // the same return.
   case OutputFormat::Tsv:
   case OutputFormat::GbenchJson: // refused by CompareOptions
      break;
   }
   return tsv;
}

const Writer<ComparisonReport>& ComparisonWriters::chart() {
   static const Chart chart;
   return chart;
}

} // namespace vecsum
