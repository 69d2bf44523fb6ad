#pragma once

#include <algorithm>
#include <cmath>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "programs/common/Format.h"
#include "programs/common/Layout.h"
#include "programs/vecsum-report/output/SvgPage.h"
#include "programs/vecsum-report/summary/Summary.h"

namespace vecsum {

// The summary as an SVG chart in two rows. Above, what abstraction costs:
// the ratios "dynamic vectors" / "pure c" and "overloaded ops." / "pure c" of
// cycles, one panel each on a logarithmic axis of its own around a line at 1,
// a point per sum and size with its interval (the centre and signed-rank
// interval of the runs' own ratios). Below, cycles per element on a
// logarithmic axis, one panel per sum, in each one line per style through
// the medians over a band from the minimum to the maximum. The sizes stand
// at evenly spaced positions. Title, context, axis titles and legends make it
// readable on its own. The cycles panels, their plot areas, lines and bands
// carry the classes "panel", "plot-area", "median" and "band", the lines and
// bands the style in data-style; the ratio panels the class "cost-panel" and
// the ratio in data-ratio, their line at 1 "unity", their points "cost" and
// intervals "cost-interval", with data-sum and data-size.
class SvgChart : private SvgPage {
public:
   static constexpr double pageHeight = 980;

   static void write(std::ostream& out, const Summary& summary);

private:
   // "2.6 GHz", or "rate unknown" where no reading is fine enough to give it.
   static std::string rate(const Summary& summary);

   // The rows of panels: the ratios above, the cycles below.
   static constexpr double costTop = 160, costBottom = 420;
   static constexpr double cyclesTop = 560, cyclesBottom = 860;

   // The positions of the two sums side by side at a size.
   static double costX(int panel, int size, int sum);

   // A logarithmic axis that holds 1 and every ratio and bound of `ratio`,
   // with a margin.
   static Scale costScale(const Summary& summary, const Summary::Ratio& ratio);

   // Above the ratio panels: which sum is which (filled points and a solid
   // line for 2 vectors, hollow and dashed for 10) and what the bars are.
   static void costLegend(std::ostream& out, const Summary& summary);

   static void costPanel(std::ostream& out, const Summary& summary, int panel);

   // The line of one sum in the cost panel `panel`: its points and intervals.
   static void costLine(std::ostream& out, const Summary& summary, int panel, int sum,
                        const Scale& y);

   // A logarithmic scale from `low` to `high`, with its tick values.
   static Scale verticalScale(const Summary& summary);

   static void panel(std::ostream& out, const Summary& summary, int sum, const Scale& y);

   static void series(std::ostream& out, const Summary& summary, int sum, int style,
                      const Scale& y);

   static void legend(std::ostream& out);
};

} // namespace vecsum
