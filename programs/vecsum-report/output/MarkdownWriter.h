#pragma once

#include <cmath>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "programs/common/Format.h"
#include "programs/common/Layout.h"
#include "programs/vecsum-report/output/ContextLines.h"
#include "programs/vecsum-report/statistics/SignedRank.h"
#include "programs/vecsum-report/summary/Precision.h"
#include "programs/vecsum-report/summary/Summary.h"

namespace vecsum {

// The summary as GitHub-flavoured Markdown, to be pasted into a review: the
// answer in one line first, then one table row per cell, then the context and
// the warnings as a short list; and the pieces of Markdown that compare's
// writer shares.
class MarkdownWriter {
public:
   // The summary: what "dynamic vectors" and "overloaded ops." cost over
   // "pure c", cell by cell (median cycles per element of each style, the
   // ratios with their intervals). What the machine did while the runs were
   // taken is among the summary's context, with its warnings.
   static void summary(std::ostream& out, const Summary& summary);

   // `value` for Markdown text and table cells: the characters that would
   // mark it up or end a cell escaped.
   static std::string text(const std::string& value);

   // "1.04 [1.02, 1.06]", or the ratio alone without an interval; "NA"
   // without a ratio. Three digits at most, fewer where the readings carry
   // fewer.
   static std::string interval(const Precision& precision, double ratio, double low, double high);

   // The context as a list, its warnings (warning_KEY, the machine's among
   // them) after the rest, each once, in bold; the cells `noisy` named with
   // warning_noisy.
   static void context(std::ostream& out, const std::vector<ContextLines::Line>& context,
                       const std::vector<std::string>& noisy);

   static std::string count(std::size_t n, const std::string& what);

   // At most eight names, then how many more.
   static std::string list(const std::vector<std::string>& names);

private:
   static std::string ratio(const Summary& summary, const Summary::PairedRatio& r);
};

} // namespace vecsum
