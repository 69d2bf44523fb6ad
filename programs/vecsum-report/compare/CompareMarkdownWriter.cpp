/*
 * Writes one comparison as a Markdown report, from top to bottom and straight to the stream. The
 * headline and the verdict counts come first, then a table with a row for each cell and a last one
 * for the geometric mean, both laid out by the same helper, and finally the context with the
 * warnings. Only the verdicts are tallied here; medians, ratios, intervals and findings come ready
 * from the comparison and the caller.
 */
#include "programs/vecsum-report/compare/CompareMarkdownWriter.h"

#include <cstddef>

#include "programs/common/Cell.h"
#include "programs/common/Format.h"
#include "programs/common/Layout.h"
#include "programs/vecsum-report/compare/CompareContext.h"
#include "programs/vecsum-report/compare/RowNote.h"
#include "programs/vecsum-report/output/MarkdownWriter.h"

namespace vecsum {

void CompareMarkdownWriter::write(std::ostream& out, const Comparison& comparison,
                                  const CompareFindings& findings,
                                  const std::vector<ContextLines::Line>& context, double confidence,
                                  const std::vector<ContextLines::Line>& found) {
   // Indexed by the verdict itself, so its enumerators have to stay within 0 to 3; a fifth verdict
   // would be counted past the end of the array.
   std::size_t verdicts[4] = {0, 0, 0, 0};
   for (const auto& [sum, style, size] : Cell::all())
      ++verdicts[comparison.row(sum, style, size).verdict];
   std::vector<std::string> noisy;
   for (const Cell& cell : findings.noisy)
      noisy.push_back(cell.text());
   const Comparison::Row& mean = comparison.geometricMean();
   out << verdicts[Comparison::Slower] << " of " << Comparison::cellCount
       << " cells slower, geometric mean "
       << MarkdownWriter::interval(comparison.precision(), mean.ratio, mean.low, mean.high);
   // Empty when the digits of the readings held no row back; the headline then ends with the
   // interval.
   if (const std::string held = CompareContext::heldByDigits(comparison); !held.empty())
      out << "; " << MarkdownWriter::text(held);
   out << "\n\n";
   out << verdicts[Comparison::Faster] << " faster, " << verdicts[Comparison::Same] << " the same, "
       << verdicts[Comparison::Unsure]
       << " unsure; the geometric mean: " << Comparison::name(mean.verdict) << ".\n\n";

   // `confidence` is a fraction: 0.95 stands for 95 percent in the head of the table.
   const std::string percent = Format::number(confidence * 100, 3) + "%";
   // Five columns: row() has to write five fields a line, or the table falls apart.
   out << "| cell | base | new | ratio [" << percent << " interval] | verdict |\n"
       << "|:---|---:|---:|:---|:---|\n";
   for (const auto& [sum, style, size] : Cell::all())
      row(out, comparison, Cell{sum, style, size}.text(), comparison.row(sum, style, size));
   row(out, comparison, "geometric mean", mean);
   out << "\nbase and new: median CPU cycles per element; ratio: new / base.\n\n";

   // The methods are the same in every comparison: the TSV and JSON outputs
   // tell them.
   std::vector<ContextLines::Line> shown;
   for (const ContextLines::Line& line : context)
      if (line.key != "ratio" && line.key != "test")
         shown.push_back(line);
   MarkdownWriter::context(out, shown, noisy);
   for (const ContextLines::Line& line : found)
      out << "- **warning:** " << line.key << ": "
          << MarkdownWriter::text(ContextLines::shown(line.value)) << '\n';
}

void CompareMarkdownWriter::row(std::ostream& out, const Comparison& comparison,
                                const std::string& name, const Comparison::Row& row) {
   const Precision& precision = comparison.precision();
   const std::string note = RowNote::of(comparison, row);
   // Bold marks the two verdicts that tell a difference; same and unsure stay plain. A note, if
   // there is one, follows in parentheses within the same field.
   const bool decided = row.verdict == Comparison::Slower || row.verdict == Comparison::Faster;
   out << "| " << name << " | " << precision.number(row.baseMedian, 3) << " | "
       << precision.number(row.newMedian, 3) << " | "
       << MarkdownWriter::interval(precision, row.ratio, row.low, row.high) << " | "
       << (decided ? "**" : "") << Comparison::name(row.verdict) << (decided ? "**" : "")
       << (note.empty() ? "" : " (" + MarkdownWriter::text(note) + ")") << " |\n";
}

} // namespace vecsum
