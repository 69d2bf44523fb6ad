// Arbitrary texts and readings for every output of vecsum-report: the JSON
// documents must parse (RFC 8259, valid UTF-8, numbers a double holds), the
// SVG charts must be well-formed XML, and the tables and Markdown must keep
// each line of their context one line, whatever the label, host, processor,
// paths and readings held.
//
// The first byte chooses how the rest is taken. Even: as an input of the
// readings reader (reports or saved readings), whose runs are summarised and
// compared, first half against second half. Odd: as fields, each a length
// byte and that many bytes, for the texts of the origin (any bytes at all,
// also those the reader never gives) and for the readings, each of them
// brought into the range the reader accepts.
#include "fuzz/harness/Check.h"
#include "programs/common/Layout.h"
#include "programs/vecsum-report/compare/CompareChart.h"
#include "programs/vecsum-report/compare/CompareContext.h"
#include "programs/vecsum-report/compare/CompareFindings.h"
#include "programs/vecsum-report/compare/CompareMarkdownWriter.h"
#include "programs/vecsum-report/compare/CompareWriter.h"
#include "programs/vecsum-report/compare/Comparison.h"
#include "programs/vecsum-report/input/ReadingsReader.h"
#include "programs/vecsum-report/input/RunKeys.h"
#include "programs/vecsum-report/output/ContextLines.h"
#include "programs/vecsum-report/output/GbenchJsonWriter.h"
#include "programs/vecsum-report/output/JsonWriter.h"
#include "programs/vecsum-report/output/MarkdownWriter.h"
#include "programs/vecsum-report/output/SvgChart.h"
#include "programs/vecsum-report/output/TsvWriter.h"
#include "programs/vecsum-report/runs/Context.h"
#include "programs/vecsum-report/summary/Summary.h"
#include "tests/support/JsonSyntax.h"
#include "tests/support/XmlSyntax.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace vecsum {
// What this target builds without the program's main: the source version
// is a generated unit of the program, the measurement its benchmark.
const char* sourceVersion() {
   return "unknown";
}
int vectorBytes() {
   return 32;
}
bool measureRun(BenchmarkResults&, long, bool (*)()) {
   return false;
}
} // namespace vecsum

namespace {

using vecsum::Readings;

// The bytes of the input, taken field by field.
class Fields {
public:
   Fields(const std::uint8_t* data, std::size_t size)
       : data(data)
       , size(size) {}

   std::string text() {
      if (at >= size)
         return "";
      const std::size_t wanted = data[at++];
      const std::size_t length = std::min(wanted, size - at);
      std::string result(reinterpret_cast<const char*>(data) + at, length);
      at += length;
      return result;
   }

   std::uint64_t number() {
      std::uint64_t value = 0;
      for (int i = 0; i < 8 && at < size; ++i)
         value = value << 8 | data[at++];
      return value;
   }

private:
   const std::uint8_t* data;
   std::size_t size;
   std::size_t at = 0;
};

// Runs with the texts and readings of `fields`: cycles from 1 to 2^64 - 1,
// CPU seconds 0 or from the smallest normal double to a year, as read.
std::vector<Readings> made(Fields& fields) {
   Readings origin;
   origin.processor = fields.text();
   origin.compiler = fields.text();
   origin.flags = fields.text();
   origin.label = fields.text();
   origin.host = fields.text();
   origin.binary = fields.text();
   origin.source = fields.text();
   origin.taken = "2024-05-01T12:34:56Z";
   origin.repetitions = static_cast<long>(fields.number() % 1000000000000ULL) + 1;
   const std::size_t count = fields.number() % 8 + 2;
   std::vector<Readings> runs(count, origin);
   for (Readings& run : runs)
      for (int sum = 0; sum < vecsum::Layout::sumCount; ++sum)
         for (int style = 0; style < vecsum::Layout::styleCount; ++style)
            for (int size = 0; size < vecsum::Layout::sizeCount; ++size) {
               const std::uint64_t cycles = fields.number();
               run.results.cycles[sum][style][size] =
                   static_cast<long double>(cycles == 0 ? 1 : cycles);
               const std::uint64_t bits = fields.number();
               double seconds = 0;
               std::memcpy(&seconds, &bits, sizeof seconds);
               seconds = std::fabs(seconds);
               if (!std::isfinite(seconds) || seconds > vecsum::ReadingsReader::maxSeconds)
                  seconds = std::fmod(static_cast<double>(bits >> 11), 31557600.0);
               if (seconds != 0 && seconds < vecsum::ReadingsReader::minSeconds)
                  seconds = 0;
               run.results.cpuTime[sum][style][size] = seconds;
            }
   return runs;
}

void json(const std::string& document, const char* what) {
   const std::string problem = JsonSyntax::check(document);
   fuzz::currentCase() = std::string(what) + ": " + problem + "\n" + document;
   FUZZ_CHECK(problem.empty());
}

void svg(const std::string& document, const char* what) {
   const std::string problem = XmlSyntax::check(document);
   fuzz::currentCase() = std::string(what) + ": " + problem + "\n" + document;
   FUZZ_CHECK(problem.empty());
}

// Every line up to the table's header is a comment line "# key: value".
void table(const std::string& text, const char* what) {
   fuzz::currentCase() = std::string(what) + ":\n" + text;
   std::istringstream in(text);
   std::string line;
   bool header = false;
   while (std::getline(in, line) && !header) {
      header = line.rfind("vectors\t", 0) == 0;
      FUZZ_CHECK(header || line.rfind("# ", 0) == 0);
   }
   FUZZ_CHECK(header);
   FUZZ_CHECK(vecsum::Utf8::valid(text));
}

// From the first item of the list (the context and the warnings) on, every
// line is an item.
void markdown(const std::string& text, const char* what) {
   fuzz::currentCase() = std::string(what) + ":\n" + text;
   FUZZ_CHECK(vecsum::Utf8::valid(text));
   std::istringstream in(text);
   std::string line;
   bool list = false;
   while (std::getline(in, line)) {
      list = list || line.rfind("- ", 0) == 0;
      FUZZ_CHECK(!list || line.rfind("- ", 0) == 0);
   }
   FUZZ_CHECK(list);
}

void summarise(const std::vector<Readings>& runs, const std::vector<vecsum::Context::Note>& notes) {
   const vecsum::Summary summary(runs, "2024-05-02T00:00:00Z", notes);
   std::ostringstream tsv, json, gbench, md, chart;
   vecsum::TsvWriter::write(tsv, summary);
   vecsum::JsonWriter::write(json, summary);
   vecsum::GbenchJsonWriter::write(gbench, runs, summary, false);
   vecsum::MarkdownWriter::summary(md, summary);
   vecsum::SvgChart::write(chart, summary);
   table(tsv.str(), "the summary's table");
   ::json(json.str(), "the summary's JSON");
   ::json(gbench.str(), "the Google Benchmark JSON");
   markdown(md.str(), "the summary's Markdown");
   svg(chart.str(), "the summary's chart");
}

void compare(const std::vector<Readings>& base, const std::vector<Readings>& fresh,
             const std::vector<vecsum::Context::Note>& notes) {
   using Lines = vecsum::ContextLines;
   const vecsum::Comparison comparison(base, fresh, {2, 0.05, false});
   // The context as compare writes it: each key once where the sides agree,
   // on both sides where they differ.
   std::vector<Lines::Line> fields = {Lines::text("base", base.front().label),
                                      Lines::text("new", fresh.front().host)};
   std::vector<std::string> keys(std::begin(vecsum::RunKeys::names),
                                 std::end(vecsum::RunKeys::names));
   keys.insert(keys.end(), {"host", "source"});
   for (const std::string& key : keys) {
      fields.push_back(Lines::text("base_" + key, vecsum::RunKeys::given(base.front(), key)));
      fields.push_back(Lines::text("new_" + key, vecsum::RunKeys::given(fresh.front(), key)));
   }
   const std::vector<Lines::Line> noted = Lines::notes(notes);
   fields.insert(fields.end(), noted.begin(), noted.end());
   const std::vector<Lines::Line> after = vecsum::CompareContext::after(comparison);
   std::ostringstream tsv, json, md, chart;
   vecsum::CompareWriter::tsv(tsv, comparison, fields, after);
   vecsum::CompareWriter::json(json, comparison, fields, after);
   const vecsum::CompareFindings findings = vecsum::CompareFindings::of(base, fresh, comparison);
   vecsum::CompareMarkdownWriter::write(md, comparison, findings, fields, 0.95,
                                        vecsum::CompareContext::found(comparison));
   vecsum::CompareChart::write(chart, comparison, base.front().binary, fresh.front().processor, 2,
                               0.95);
   table(tsv.str(), "the comparison's table");
   ::json(json.str(), "the comparison's JSON");
   markdown(md.str(), "the comparison's Markdown");
   svg(chart.str(), "the comparison's chart");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
   if (size == 0)
      return 0;
   std::vector<Readings> runs;
   std::vector<vecsum::Context::Note> notes;
   if (data[0] % 2 == 0) {
      std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
      if (vecsum::ReadingsReader().read(in, "input", runs))
         return 0;
   } else {
      Fields fields(data + 1, size - 1);
      const std::string note = fields.text();
      notes.push_back({"load", note, note.empty() ? "" : "the load is " + note});
      runs = made(fields);
   }
   // A summary of at most a dozen runs, and a comparison of its halves.
   if (runs.size() > 12)
      runs.resize(12);
   summarise(runs, notes);
   if (runs.size() >= 2) {
      const std::vector<Readings> base(runs.begin(), runs.begin() + runs.size() / 2);
      const std::vector<Readings> fresh(runs.begin() + runs.size() / 2, runs.end());
      compare(base, fresh, notes);
   }
   return 0;
}
