#pragma once

#include <cmath>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "programs/common/Format.h"
#include "programs/common/Layout.h"
#include "programs/common/statistics/SignedRank.h"
#include "programs/vecsum-report/compare/Comparison.h"
#include "programs/vecsum-report/runs/Context.h"
#include "programs/vecsum-report/summary/Precision.h"
#include "programs/vecsum-report/summary/Summary.h"

namespace vecsum {
namespace {

// The summary or a comparison as GitHub-flavoured Markdown, to be pasted into
// a review: the answer in one line first, then one table row per cell, then
// the context and the warnings as a short list.
class MarkdownWriter {
public:
   // The summary: what "dynamic vectors" and "overloaded ops." cost over
   // "pure c", cell by cell (median cycles per element of each style, the
   // ratios with their intervals). What the machine did while the runs were
   // taken is among the summary's context, with its warnings.
   static void summary(std::ostream& out, const Summary& summary) {
      const Summary::Ratio& dynamic = Summary::costs[0];
      const Summary::Ratio& overloaded = Summary::costs[1];
      out << Layout::styleName(dynamic.numerator) << " take "
          << ratio(summary, summary.overall(dynamic)) << " times the cycles of "
          << Layout::styleName(PureC) << ", " << Layout::styleName(overloaded.numerator) << ' '
          << ratio(summary, summary.overall(overloaded)) << " times (over all "
          << Layout::sumCount * Layout::sizeCount << " cells, " << summary.runCount() << " run"
          << (summary.runCount() == 1 ? "" : "s") << ")\n\n";

      out << "| cell |";
      const int styles[] = {PureC, DynamicVectors, OverloadedOps};
      for (const int style : styles)
         out << ' ' << Layout::styleName(style) << " |";
      for (const Summary::Ratio& r : Summary::costs)
         out << ' ' << Layout::styleName(r.numerator) << " / " << Layout::styleName(r.denominator)
             << " |";
      out << "\n|:---|";
      for (std::size_t i = 0; i < std::size(styles) + std::size(Summary::costs); ++i)
         out << "---:|";
      out << '\n';
      for (int sum = 0; sum < Layout::sumCount; ++sum)
         for (int size = 0; size < Layout::sizeCount; ++size) {
            out << "| " << Layout::vectors[sum] << " vectors, size " << Layout::size(size) << " |";
            for (const int style : styles)
               out << ' ' << summary.number(summary.cell(sum, style, size).cycles.median(), 3)
                   << " |";
            for (const Summary::Ratio& r : Summary::costs)
               out << ' ' << ratio(summary, summary.perRun(r, sum, size)) << " |";
            out << '\n';
         }
      const std::string percent = Format::number(Summary::confidence * 100, 3) + "%";
      out << "\nCPU cycles per element, median of the runs; ratios of cycles: the centre and "
          << percent << " interval of the runs' own ratios.\n\n";

      std::vector<std::string> noisy, coarse;
      for (int sum = 0; sum < Layout::sumCount; ++sum)
         for (int style = 0; style < Layout::styleCount; ++style)
            for (int size = 0; size < Layout::sizeCount; ++size) {
               const Summary::Cell& cell = summary.cell(sum, style, size);
               if (cell.noisy())
                  noisy.push_back(cellName(sum, style, size));
               if (cell.coarse)
                  coarse.push_back(cellName(sum, style, size));
            }
      // The context, then each warning once: those of the context (the
      // machine's, too few runs, noisy cells, with the noisy cells named),
      // then the cells whose CPU times are too short.
      list(out, summary.context(), noisy);
      if (!coarse.empty())
         out << "- **warning:** " << count(coarse.size(), "cell") << " with CPU times "
             << text(summary.coarseReason())
             << ", left out of nanoseconds per element: " << list(coarse) << '\n';
   }

   // A comparison: the count of slower cells and the geometric mean first,
   // then cell, base, new, ratio with interval and verdict per cell.
   // `context`: the lines of the context, what the machine did and the
   // warnings (warning_KEY) among them; `after`: what the comparison found
   // beside the verdicts (the unsure rows, slow runs, drift), warnings where
   // they are not "none".
   static void comparison(std::ostream& out, const Comparison& comparison,
                          const std::vector<Summary::Field>& context, double confidence,
                          const std::vector<Summary::Field>& after = {}) {
      std::size_t verdicts[4] = {0, 0, 0, 0};
      std::vector<std::string> noisy;
      for (int sum = 0; sum < Layout::sumCount; ++sum)
         for (int style = 0; style < Layout::styleCount; ++style)
            for (int size = 0; size < Layout::sizeCount; ++size) {
               const Comparison::Row& row = comparison.row(sum, style, size);
               ++verdicts[row.verdict];
               if (row.baseNoise > Summary::noisyPercent || row.newNoise > Summary::noisyPercent)
                  noisy.push_back(cellName(sum, style, size));
            }
      const Comparison::Row& mean = comparison.geometricMean();
      out << verdicts[Comparison::Slower] << " of " << Comparison::cellCount
          << " cells slower, geometric mean "
          << interval(comparison.precision(), mean.ratio, mean.low, mean.high) << "\n\n";
      out << verdicts[Comparison::Faster] << " faster, " << verdicts[Comparison::Same]
          << " the same, " << verdicts[Comparison::Unsure]
          << " unsure; the geometric mean: " << Comparison::name(mean.verdict) << ".\n\n";

      const std::string percent = Format::number(confidence * 100, 3) + "%";
      out << "| cell | base | new | ratio [" << percent << " interval] | verdict |\n"
          << "|:---|---:|---:|:---|:---|\n";
      for (int sum = 0; sum < Layout::sumCount; ++sum)
         for (int style = 0; style < Layout::styleCount; ++style)
            for (int size = 0; size < Layout::sizeCount; ++size)
               row(out, comparison.precision(), cellName(sum, style, size),
                   comparison.row(sum, style, size));
      row(out, comparison.precision(), "geometric mean", mean);
      out << "\nbase and new: median CPU cycles per element; ratio: new / base.\n\n";

      // The methods are the same in every comparison: the TSV and JSON
      // outputs tell them.
      std::vector<Summary::Field> shown;
      for (const Summary::Field& field : context)
         if (field.key != "ratio" && field.key != "test")
            shown.push_back(field);
      list(out, shown, noisy);
      for (const Summary::Field& field : after)
         if (field.value != "none")
            out << "- **warning:** " << field.key << ": " << text(field.value) << '\n';
   }

   // "2 vectors, dynamic vectors, 510": a cell in a line of text.
   static std::string cellName(int sum, int style, int size) {
      return std::to_string(Layout::vectors[sum]) + " vectors, " + Layout::styleName(style) + ", " +
             std::to_string(Layout::size(size));
   }

   // `value` for Markdown text and table cells: the characters that would
   // mark it up or end a cell escaped.
   static std::string text(const std::string& value) {
      std::string result;
      for (const char c : value) {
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

private:
   // "1.04 [1.02, 1.06]", or the ratio alone without an interval; "NA"
   // without a ratio. Three digits at most, fewer where the readings carry
   // fewer.
   static std::string interval(const Precision& precision, double ratio, double low, double high) {
      if (!std::isfinite(ratio))
         return "NA";
      std::string result = precision.number(ratio, 3);
      if (std::isfinite(low) && std::isfinite(high))
         result += " [" + precision.number(low, 3) + ", " + precision.number(high, 3) + "]";
      return result;
   }

   static std::string ratio(const Summary& summary, const Summary::PairedRatio& r) {
      if (!std::isfinite(r.estimate))
         return "NA";
      std::string result = summary.number(r.estimate, 3);
      if (std::isfinite(r.low) && std::isfinite(r.high))
         result += " [" + summary.number(r.low, 3) + ", " + summary.number(r.high, 3) + "]";
      return result;
   }

   static void row(std::ostream& out, const Precision& precision, const std::string& name,
                   const Comparison::Row& row) {
      const bool decided = row.verdict == Comparison::Slower || row.verdict == Comparison::Faster;
      out << "| " << name << " | " << precision.number(row.baseMedian, 3) << " | "
          << precision.number(row.newMedian, 3) << " | "
          << interval(precision, row.ratio, row.low, row.high) << " | " << (decided ? "**" : "")
          << Comparison::name(row.verdict) << (decided ? "**" : "")
          << (row.note.empty() ? "" : " (" + text(row.note) + ")") << " |\n";
   }

   // The context as a list, its warnings (warning_KEY, the machine's among
   // them) after the rest, each once, in bold; the noisy cells named with
   // warning_noisy.
   static void list(std::ostream& out, const std::vector<Summary::Field>& context,
                    const std::vector<std::string>& noisy) {
      const auto warning = [](const Summary::Field& field) {
         return field.key.rfind("warning_", 0) == 0;
      };
      for (const Summary::Field& field : context)
         if (!warning(field))
            out << "- " << field.key << ": "
                << text(field.kind == Summary::Field::Missing ? "unknown" : field.value) << '\n';
      for (const Summary::Field& field : context)
         if (warning(field))
            out << "- **warning:** " << text(field.value)
                << (field.key == "warning_noisy" && !noisy.empty() ? ": " + list(noisy) : "")
                << '\n';
   }

   static std::string count(std::size_t n, const std::string& what) {
      return std::to_string(n) + ' ' + what + (n == 1 ? "" : "s");
   }

   // At most eight names, then how many more.
   static std::string list(const std::vector<std::string>& names) {
      std::string result;
      for (std::size_t i = 0; i < names.size() && i < 8; ++i)
         result += (i == 0 ? "" : "; ") + names[i];
      if (names.size() > 8)
         result += " and " + std::to_string(names.size() - 8) + " more";
      return result;
   }
};

} // namespace
} // namespace vecsum
