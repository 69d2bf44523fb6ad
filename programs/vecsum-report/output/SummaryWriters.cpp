/*
 * Adapts the static write functions of the individual formats to the Writer interface, so that
 * callers can choose a format at run time and treat all of them alike. Each adapter holds no state
 * and only picks the parts of the report its format needs.
 */
#include "programs/vecsum-report/output/SummaryWriters.h"

#include "programs/vecsum-report/output/GbenchJsonWriter.h"
#include "programs/vecsum-report/output/JsonWriter.h"
#include "programs/vecsum-report/output/MarkdownWriter.h"
#include "programs/vecsum-report/output/SvgChart.h"
#include "programs/vecsum-report/output/TsvWriter.h"

namespace vecsum {

namespace {

class Tsv final : public Writer<SummaryReport> {
public:
   void write(std::ostream& out, const SummaryReport& report) const override {
      TsvWriter::write(out, report.summary);
   }
};

class Json final : public Writer<SummaryReport> {
public:
   void write(std::ostream& out, const SummaryReport& report) const override {
      JsonWriter::write(out, report.summary);
   }
};

class Markdown final : public Writer<SummaryReport> {
public:
   void write(std::ostream& out, const SummaryReport& report) const override {
      MarkdownWriter::summary(out, report.summary);
   }
};

// The one adapter here that also passes on the single runs and whether they were taken on this
// machine; the others need the summary alone.
class GbenchJson final : public Writer<SummaryReport> {
public:
   void write(std::ostream& out, const SummaryReport& report) const override {
      GbenchJsonWriter::write(out, report.runs, report.summary, report.here);
   }
};

class Chart final : public Writer<SummaryReport> {
public:
   void write(std::ostream& out, const SummaryReport& report) const override {
      SvgChart::write(out, report.summary);
   }
};

} // namespace

const Writer<SummaryReport>& SummaryWriters::text(OutputFormat format) {
   // Function-local statics live until the program ends, so the returned reference stays valid and
   // callers own nothing.
   static const Tsv tsv;
   static const Json json;
   static const Markdown markdown;
   static const GbenchJson gbenchJson;
   switch (format) {
   case OutputFormat::Json:
      return json;
   case OutputFormat::Markdown:
      return markdown;
   case OutputFormat::GbenchJson:
      return gbenchJson;
   // Leaves the switch for the return below, which also serves a value outside the enumeration.
   case OutputFormat::Tsv:
      break;
   }
   return tsv;
}

const Writer<SummaryReport>& SummaryWriters::chart() {
   static const Chart chart;
   return chart;
}

} // namespace vecsum
