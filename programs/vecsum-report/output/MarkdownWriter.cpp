/*
 * Turns a summary into Markdown: a headline sentence, a table with one row per cell, a note on how
 * to read it, and a bullet list of context and warnings. The names of noisy and coarse cells are
 * collected from the summary's findings before the list starts, because context() prints the noisy
 * ones inside its own warning. Free text passes through text() for escaping, and ratios through
 * ratio() or interval(), which share one notation.
 */
#include "programs/vecsum-report/output/MarkdownWriter.h"

#include "programs/common/Cell.h"
#include "programs/common/Utf8.h"

namespace vecsum {

void MarkdownWriter::summary(std::ostream& out, const Summary& summary) {
   // The sentence below names both costs by position and pure c as their common base, so
   // Summary::costs has to keep two entries in this order with that denominator. The table further
   // down takes names and denominators from the entries themselves.
   const Summary::Ratio& dynamic = Summary::costs[0];
   const Summary::Ratio& overloaded = Summary::costs[1];
   out << Layout::styleName(dynamic.numerator) << " take "
       << ratio(summary, summary.overall(dynamic)) << " times the cycles of "
       << Layout::styleName(PureC) << ", " << Layout::styleName(overloaded.numerator) << ' '
       << ratio(summary, summary.overall(overloaded)) << " times (over all "
       << Layout::sumCount * Layout::sizeCount << " cells, " << summary.runCount() << " run"
       << (summary.runCount() == 1 ? "" : "s") << ")\n\n";

   out << "| cell |";
   // Header and rows both walk this array and then Summary::costs, which keeps the columns
   // aligned.
   const int styles[] = {PureC, DynamicVectors, OverloadedOps};
   for (const int style : styles)
      out << ' ' << Layout::styleName(style) << " |";
   for (const Summary::Ratio& r : Summary::costs)
      out << ' ' << Layout::styleName(r.numerator) << " / " << Layout::styleName(r.denominator)
          << " |";
   out << "\n|:---|";
   // One right-aligned column per style and per cost after the left-aligned cell name: with three
   // styles and two costs, five.
   for (std::size_t i = 0; i < std::size(styles) + std::size(Summary::costs); ++i)
      out << "---:|";
   out << '\n';
   for (int sum = 0; sum < Layout::sumCount; ++sum)
      for (int size = 0; size < Layout::sizeCount; ++size) {
         out << "| " << Layout::vectors[sum] << " vectors, size " << Layout::size(size) << " |";
         for (const int style : styles)
            out << ' ' << summary.number(summary.cell(sum, style, size).cycles.median(), 3) << " |";
         for (const Summary::Ratio& r : Summary::costs)
            out << ' ' << ratio(summary, summary.perRun(r, sum, size)) << " |";
         out << '\n';
      }
   const std::string percent = Format::number(Summary::confidence * 100, 3) + "%";
   out << "\nCPU cycles per element, median of the runs; ratios of cycles: the centre and "
       << percent << " interval of the runs' own ratios.\n\n";

   const Findings& found = summary.findings();
   std::vector<std::string> noisy, coarse;
   for (const Cell& cell : found.noisy)
      noisy.push_back(cell.text());
   for (const Cell& cell : found.coarse)
      coarse.push_back(cell.text());
   // The context, then each warning once: those of the context (the
   // machine's, too few runs, noisy cells, with the noisy cells named), then
   // the cells whose CPU times are too short.
   context(out, ContextLines::of(summary), noisy);
   // Follows context() directly, without a blank line, so that it continues the same bullet list.
   if (!coarse.empty())
      out << "- **warning:** " << count(coarse.size(), "cell") << " with CPU times "
          << text(summary.coarseReason())
          << ", left out of nanoseconds per element: " << list(coarse) << '\n';
}

// Works byte by byte, which cannot split a UTF-8 character: the bytes of a multi-byte one are all
// above the ASCII range compared here. For example, a|b_c becomes a\|b\_c.
std::string MarkdownWriter::text(const std::string& value) {
   std::string result;
   // Shown (Utf8::shown): one line of valid UTF-8 that nothing reorders.
   for (const char c : Utf8::shown(value)) {
      // A line break would end the table row or list item that holds the value.
      if (c == '\n' || c == '\r' || c == '\t') {
         result += ' ';
         continue;
      }
      if (std::string("\\`*_[]<>|#").find(c) != std::string::npos)
         result += '\\';
      result += c;
   }
   return result;
}

std::string MarkdownWriter::interval(const Precision& precision, double ratio, double low,
                                     double high) {
   if (!std::isfinite(ratio))
      return "NA";
   std::string result = precision.number(ratio, 3);
   // Both bounds are needed; with only one finite the ratio stands alone rather than with half an
   // interval.
   if (std::isfinite(low) && std::isfinite(high))
      result += " [" + precision.number(low, 3) + ", " + precision.number(high, 3) + "]";
   return result;
}

// The same notation as interval(), but rounded by the summary's own precision and taken from a
// PairedRatio.
std::string MarkdownWriter::ratio(const Summary& summary, const Summary::PairedRatio& r) {
   if (!std::isfinite(r.estimate))
      return "NA";
   std::string result = summary.number(r.estimate, 3);
   if (std::isfinite(r.low) && std::isfinite(r.high))
      result += " [" + summary.number(r.low, 3) + ", " + summary.number(r.high, 3) + "]";
   return result;
}

void MarkdownWriter::context(std::ostream& out, const std::vector<ContextLines::Line>& context,
                             const std::vector<std::string>& noisy) {
   const auto warning = [](const ContextLines::Line& line) {
      // Searching backwards from position 0 can match only at the start, so this tests for a
      // prefix.
      return line.key.rfind("warning_", 0) == 0;
   };
   // Two passes over the same lines put the warnings last while each group keeps its order.
   for (const ContextLines::Line& line : context)
      if (!warning(line))
         out << "- " << line.key << ": " << text(ContextLines::shown(line.value)) << '\n';
   for (const ContextLines::Line& line : context)
      if (warning(line))
         out << "- **warning:** " << text(ContextLines::shown(line.value))
             << (line.key == "warning_noisy" && !noisy.empty() ? ": " + list(noisy) : "") << '\n';
}

// Makes the plural by adding an s, so `what` must be a noun that allows it: "1 cell", "3 cells",
// "0 cells".
std::string MarkdownWriter::count(std::size_t n, const std::string& what) {
   return std::to_string(n) + ' ' + what + (n == 1 ? "" : "s");
}

std::string MarkdownWriter::list(const std::vector<std::string>& names) {
   std::string result;
   // Ten names give the first eight joined by semicolons, then " and 2 more".
   for (std::size_t i = 0; i < names.size() && i < 8; ++i)
      result += (i == 0 ? "" : "; ") + names[i];
   if (names.size() > 8)
      result += " and " + std::to_string(names.size() - 8) + " more";
   return result;
}

} // namespace vecsum
