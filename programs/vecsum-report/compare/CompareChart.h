#pragma once

#include <algorithm>
#include <cmath>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "programs/common/Format.h"
#include "programs/common/Layout.h"
#include "programs/vecsum-report/compare/Comparison.h"
#include "programs/vecsum-report/output/SvgPage.h"
#include "programs/vecsum-report/summary/Precision.h"

namespace vecsum {

// A comparison as an SVG chart: the ratio NEW / BASE of every cell with its
// interval, around a line at 1 and the band of the noise threshold, on a
// logarithmic axis; one panel per sum, the six sizes at evenly spaced
// positions and the three styles side by side at each. A filled point is a
// cell found slower or faster, a hollow one a cell found the same or not
// decided. Panels, plot areas, the line at 1, intervals and points carry the
// classes "panel", "plot-area", "unity", "interval" and "ratio", the intervals
// and points the style and size in data-style and data-size.
class CompareChart : private SvgPage {
public:
   // `base` and `fresh` name the two sides in the subtitle.
   static void write(std::ostream& out, const Comparison& comparison, const std::string& base,
                     const std::string& fresh, double thresholdPercent, double confidence);

private:
   // The styles of a size side by side around its position.
   static double xOf(int sum, int size, int style) { return sizeX(sum, size) + (style - 1) * 14; }

   // Symmetric about 1 in logarithms: from 1 / r to r, r the farthest of all
   // ratios, bounds and the threshold from 1, times a margin.
   static Scale scale(const Comparison& comparison, double thresholdPercent);

   // The threshold band in pixels: from 1 - threshold to 1 + threshold, or
   // `minimumBand` pixels high around the line at 1 where that is less.
   static constexpr double minimumBand = 8;
   struct Band {
      double top, bottom;
      bool widened;
   };
   static Band band(const Scale& y, double thresholdPercent);

   static void panel(std::ostream& out, const Comparison& comparison, int sum, const Scale& y,
                     double thresholdPercent);

   static void cell(std::ostream& out, const Precision& precision, const Comparison::Row& row,
                    int sum, int style, int size, const Scale& y);

   static void legend(std::ostream& out);
};

} // namespace vecsum
