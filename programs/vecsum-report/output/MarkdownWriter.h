#pragma once

#include <cmath>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "programs/common/Format.h"
#include "programs/common/Layout.h"
#include "programs/vecsum-report/compare/Comparison.h"
#include "programs/vecsum-report/runs/Context.h"
#include "programs/vecsum-report/statistics/SignedRank.h"
#include "programs/vecsum-report/summary/Precision.h"
#include "programs/vecsum-report/summary/Summary.h"

namespace vecsum {

// The summary or a comparison as GitHub-flavoured Markdown, to be pasted into
// a review: the answer in one line first, then one table row per cell, then
// the context and the warnings as a short list.
class MarkdownWriter {
public:
   // The summary: what "dynamic vectors" and "overloaded ops." cost over
   // "pure c", cell by cell (median cycles per element of each style, the
   // ratios with their intervals). `notes`: what the machine did while the
   // runs were taken, where that is known.
   static void summary(std::ostream& out, const Summary& summary,
                       const std::vector<Context::Note>& notes = {});

   // A comparison: the count of slower cells and the geometric mean first,
   // then cell, base, new, ratio with interval and verdict per cell.
   // `context`: the lines of the context; `notes`: what the machine did;
   // `after`: what the comparison found beside the verdicts (the unsure
   // rows, slow runs, drift), warnings where they are not "none".
   static void comparison(std::ostream& out, const Comparison& comparison,
                          const std::vector<Summary::Field>& context, double confidence,
                          const std::vector<Context::Note>& notes = {},
                          const std::vector<Summary::Field>& after = {});

   // "2 vectors, dynamic vectors, 510": a cell in a line of text.
   static std::string cellName(int sum, int style, int size);

   // `value` for Markdown text and table cells: the characters that would
   // mark it up or end a cell escaped.
   static std::string text(const std::string& value);

private:
   // "1.04 [1.02, 1.06]", or the ratio alone without an interval; "NA"
   // without a ratio. Three digits at most, fewer where the readings carry
   // fewer.
   static std::string interval(const Precision& precision, double ratio, double low, double high);

   static std::string ratio(const Summary& summary, const Summary::PairedRatio& r);

   static void row(std::ostream& out, const Precision& precision, const std::string& name,
                   const Comparison::Row& row);

   static void warnings(std::ostream& out, const std::vector<Context::Note>& notes);

   static std::string count(std::size_t n, const std::string& what);

   // At most eight names, then how many more.
   static std::string list(const std::vector<std::string>& names);
};

} // namespace vecsum
