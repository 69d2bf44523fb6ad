/*
 * Draws a finished comparison as one SVG document, written straight to the stream. The axis comes
 * first: scale() finds how far the values stray from 1, and that one scale is handed to both
 * panels, so a height means the same ratio in each. Then follow the heading, the panels and the
 * legend. Each panel lays down its background and axes before cell() adds the interval and point
 * of each cell. Nothing is kept between calls, and stream errors are left to the caller.
 */
#include "programs/vecsum-report/compare/CompareChart.h"

#include "programs/common/Cell.h"

namespace vecsum {

void CompareChart::write(std::ostream& out, const Comparison& comparison, const std::string& base,
                         const std::string& fresh, double thresholdPercent, double confidence) {
   // Must come before anything is drawn, as the subtitle, the band and both panels place values by
   // it.
   const Scale y = scale(comparison, thresholdPercent);
   begin(out);
   const std::string percent = Format::number(confidence * 100, 3) + "%";
   text(out, width / 2, 30, "middle", "font-size=\"18\" font-weight=\"bold\"",
        "NEW / BASE: cycles per element, ratio and " + percent + " interval per cell");
   text(out, width / 2, 50, "middle", "fill=\"#444444\"", "BASE " + base);
   text(out, width / 2, 66, "middle", "fill=\"#444444\"", "NEW " + fresh);
   const Comparison::Row& mean = comparison.geometricMean();
   // The subtitle asks band() itself, with the scale and threshold that panel() uses, so the
   // remark on a widened band agrees with the band drawn.
   text(out, width / 2, 84, "middle", "fill=\"#444444\"",
        "geometric mean of the 36 ratios " + comparison.precision().number(mean.ratio, 3) + " (" +
            comparison.precision().number(mean.low, 3) + " to " +
            comparison.precision().number(mean.high, 3) + ") \xc2\xb7 " +
            Comparison::name(mean.verdict) + " \xc2\xb7 grey band: within " +
            Format::number(thresholdPercent, 3) + "% of 1" +
            (band(y, thresholdPercent).widened
                 ? " (drawn " + Format::number(minimumBand, 3) + " px high to be seen)"
                 : std::string()));
   for (int sum = 0; sum < Layout::sumCount; ++sum)
      panel(out, comparison, sum, y, thresholdPercent);
   legend(out);
   out << "</svg>\n";
}

// Works in logarithms, where a ratio of 0.5 lies as far from 1 as a ratio of 2. With a threshold
// of 2% and a farthest value of 1.10, the distance is ln 1.10 = 0.0953, times 1.15 is 0.1096, and
// the axis runs from about 0.896 to 1.116.
CompareChart::Scale CompareChart::scale(const Comparison& comparison, double thresholdPercent) {
   // Starting at 1% or more keeps the axis from shrinking to a single point when the threshold is
   // 0 and all ratios are 1.
   double farthest = std::log(1 + std::max(thresholdPercent, 1.0) / 100);
   // Zero, negative, infinite and NaN values have no place on a logarithmic axis; one of them let
   // through would spoil the range for all cells.
   const auto widen = [&](double value) {
      if (value > 0 && std::isfinite(value))
         farthest = std::max(farthest, std::fabs(std::log(value)));
   };
   for (const auto& [sum, style, size] : Cell::all()) {
      const Comparison::Row& row = comparison.row(sum, style, size);
      widen(row.ratio);
      widen(row.low);
      widen(row.high);
   }
   const double reach = std::exp(farthest * 1.15);
   Scale result{1 / reach, reach, {}};
   // The ticks depend on the ends of the range, so they are filled in once those are set.
   result.ticks = ratioTicks(result);
   return result;
}

// Pixels grow downward, so the ratio above 1 gives the top. A threshold of 0 has no height of its
// own and becomes 4 pixels on either side of the line at 1.
CompareChart::Band CompareChart::band(const Scale& y, double thresholdPercent) {
   Band result{yOf(y, 1 + thresholdPercent / 100), yOf(y, 1 - thresholdPercent / 100), false};
   if (result.bottom - result.top < minimumBand) {
      const double one = yOf(y, 1);
      result = {one - minimumBand / 2, one + minimumBand / 2, true};
   }
   return result;
}

void CompareChart::panel(std::ostream& out, const Comparison& comparison, int sum, const Scale& y,
                         double thresholdPercent) {
   const double left = panelLeft[sum], right = left + plotWidth;
   openPanel(out, "panel", "data-sum=\"" + std::to_string(Layout::vectors[sum]) + " vectors\"",
             left, report::sumTitles[sum], y);
   // SVG paints in document order: the band goes first so that ticks, the line at 1 and the cells
   // stay visible on top of it.
   const Band threshold = band(y, thresholdPercent);
   out << "<rect class=\"threshold\" data-widened=\"" << (threshold.widened ? "yes" : "no")
       << "\" x=\"" << left << "\" y=\"" << threshold.top << "\" width=\"" << plotWidth
       << "\" height=\"" << threshold.bottom - threshold.top << "\" fill=\"#d4d4d4\"/>\n";
   ticks(out, left, y, false);
   line(out, "unity", left, yOf(y, 1), right, yOf(y, 1), "stroke=\"#333333\" stroke-width=\"1.5\"");
   sizeAxis(out, sum);
   verticalTitle(out, sum, "NEW / BASE cycles per element (logarithmic scale)", y);
   for (int style = 0; style < Layout::styleCount; ++style)
      for (int size = 0; size < Layout::sizeCount; ++size)
         cell(out, comparison.precision(), comparison.row(sum, style, size), sum, style, size, y);
   out << "</g>\n";
}

void CompareChart::cell(std::ostream& out, const Precision& precision, const Comparison::Row& row,
                        int sum, int style, int size, const Scale& y) {
   // Goes into the tag as a ready attribute, so the style's name is escaped here.
   const std::string data = "data-style=\"" + escaped(Layout::styleName(style)) +
                            "\" data-size=\"" + std::to_string(Layout::size(size)) + "\"";
   const std::string colour = colours[style];
   const double x = xOf(sum, size, style);
   // Interval and point are tested apart: a cell with an unbounded interval still gets its point,
   // without a bar that would run off the page.
   if (std::isfinite(row.low) && std::isfinite(row.high)) {
      line(out, "interval", x, yOf(y, row.low), x, yOf(y, row.high),
           data + " stroke=\"" + colour + "\" stroke-width=\"2\"");
      for (const double end : {row.low, row.high})
         line(out, "", x - 4, yOf(y, end), x + 4, yOf(y, end),
              "stroke=\"" + colour + "\" stroke-width=\"1.5\"");
   }
   if (!std::isfinite(row.ratio))
      return;
   // Same and Unsure share the hollow point; the title and data-verdict tell them apart.
   const bool decided = row.verdict == Comparison::Slower || row.verdict == Comparison::Faster;
   out << "<circle class=\"ratio\" " << data << " data-verdict=\"" << Comparison::name(row.verdict)
       << "\" cx=\"" << x << "\" cy=\"" << yOf(y, row.ratio) << "\" r=\"4\" fill=\""
       << (decided ? colour : std::string("#ffffff")) << "\" stroke=\"" << colour
       << "\" stroke-width=\"1.5\"><title>" << escaped(Layout::styleName(style)) << ", size "
       << Layout::size(size) << ": ratio " << precision.number(row.ratio, 4) << " ("
       << precision.number(row.low, 4) << " to " << precision.number(row.high, 4) << "), p "
       << Format::number(row.p, 3) << ", " << Comparison::name(row.verdict)
       << "</title></circle>\n";
}

void CompareChart::legend(std::ostream& out) {
   const double top = height - 40;
   for (int style = 0; style < Layout::styleCount; ++style) {
      // Style entries start at 120, 300 and 480, which leaves the space from 680 on for the two
      // samples of filled and hollow points.
      const double left = 120 + style * 180;
      out << "<g class=\"legend\">\n";
      line(out, "", left + 10, top - 8, left + 10, top + 8,
           "stroke=\"" + std::string(colours[style]) + "\" stroke-width=\"2\"");
      out << "<circle cx=\"" << left + 10 << "\" cy=\"" << top << "\" r=\"4\" fill=\""
          << colours[style] << "\"/>\n";
      text(out, left + 22, top + 4, "start", "", Layout::styleName(style));
      out << "</g>\n";
   }
   out << "<g class=\"legend\">\n<circle cx=\"680\" cy=\"" << top
       << "\" r=\"4\" fill=\"#555555\" stroke=\"#555555\"/>\n";
   text(out, 690, top + 4, "start", "", "slower or faster");
   out << "<circle cx=\"800\" cy=\"" << top
       << "\" r=\"4\" fill=\"#ffffff\" stroke=\"#555555\" stroke-width=\"1.5\"/>\n";
   text(out, 810, top + 4, "start", "", "same or unsure");
   out << "</g>\n";
}

} // namespace vecsum
