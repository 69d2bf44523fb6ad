/*
 * Draws a summary as one SVG page: heading, context lines, two panels of cost ratios, then one
 * panel of cycles per sum, and a legend. Each panel gets a Scale computed from the data, and yOf()
 * maps values through it, so a scale must exist before anything is drawn on it. SVG paints in
 * document order, so the order of the calls decides what covers what; curves and their markers are
 * buffered separately for that reason.
 */
#include "programs/vecsum-report/output/SvgChart.h"

#include "programs/common/Cell.h"
#include "programs/vecsum-report/output/ContextLines.h"

namespace vecsum {

void SvgChart::write(std::ostream& out, const Summary& summary) {
   // One scale for all panels of cycles, so that heights compare across sums. The cost panels each
   // compute their own.
   const Scale y = verticalScale(summary);
   begin(out, pageHeight);
   text(out, width / 2, 30, "middle", "font-size=\"18\" font-weight=\"bold\"",
        "What abstraction costs when adding vectors of doubles");
   const SummaryContext& context = summary.context();
   const auto shown = [](const std::vector<std::string>& values) {
      return ContextLines::shown(ContextLines::joined(values));
   };
   // The escaped bytes are the UTF-8 form of the middle dot, U+00B7.
   text(out, width / 2, 52, "middle", "fill=\"#444444\"",
        shown(context.processor) + " \xc2\xb7 " + shown(context.compiler) + " " +
            shown(context.flags));
   // The runs' --label first where they have one.
   const std::string label = context.label.empty() ? "" : shown(context.label) + " \xc2\xb7 ";
   text(out, width / 2, 70, "middle", "fill=\"#444444\"",
        label + std::to_string(context.runs) + " runs of " +
            ContextLines::shown(ContextLines::repetitions("", context.repetitions).value) +
            " repetitions per measurement \xc2\xb7 time-stamp counter " + rate(summary) +
            " \xc2\xb7 taken " + shown(context.taken));
   costLegend(out, summary);
   for (int panel = 0; panel < 2; ++panel)
      costPanel(out, summary, panel);
   text(out, width / 2, cyclesTop - 48, "middle", "font-size=\"15\" font-weight=\"bold\"",
        "CPU cycles per element: median of the runs (line), minimum to maximum (band)");
   for (int sum = 0; sum < Layout::sumCount; ++sum)
      panel(out, summary, sum, y);
   legend(out);
   out << "</svg>\n";
}

std::string SvgChart::rate(const Summary& summary) {
   const std::optional<long double>& ghz = summary.context().tscGhz;
   return ghz ? summary.number(*ghz, Summary::tscDigits) + " GHz" : "rate unknown";
}

double SvgChart::costX(int panel, int size, int sum) {
   // Moves the first sum 7 units left and the other 7 right of the size's position, so their
   // intervals do not cover each other. The end caps in costLine() reach 4 units to each side,
   // which leaves 6 between neighbours.
   return sizeX(panel, size) + (sum == 0 ? -7 : 7);
}

SvgChart::Scale SvgChart::costScale(const Summary& summary, const Summary::Ratio& ratio) {
   // Starting both ends at 1 keeps the ratio 1 on the axis, where costPanel() draws its unity
   // line, even if all ratios lie on one side of it.
   double low = 1, high = 1;
   for (int sum = 0; sum < Layout::sumCount; ++sum)
      for (int size = 0; size < Layout::sizeCount; ++size) {
         const Summary::PairedRatio& r = summary.perRun(ratio, sum, size);
         for (const long double value : {r.estimate, r.low, r.high})
            if (value > 0 && std::isfinite(value)) {
               low = std::min(low, static_cast<double>(value));
               high = std::max(high, static_cast<double>(value));
            }
      }
   // At least from 0.95 to 1.05 wide, and 8% of the range beyond it.
   low = std::min(low, 0.95);
   high = std::max(high, 1.05);
   // A power of the quotient is a share of the length on a logarithmic axis. For 0.95 to 1.05 the
   // quotient is about 1.105 and the margin about 1.008, so the axis runs from about 0.942 to
   // 1.058.
   const double margin = std::pow(high / low, 0.08);
   Scale scale{low / margin, high * margin, {}, costTop, costBottom};
   // The ticks are computed from the finished limits, hence the empty list in the line before.
   scale.ticks = ratioTicks(scale);
   return scale;
}

// The samples repeat the coding of costLine(): solid line and filled marker for the first sum,
// dashed line and hollow marker for the other. Changing one means changing both.
void SvgChart::costLegend(std::ostream& out, const Summary& summary) {
   const double at = 96;
   for (int sum = 0; sum < Layout::sumCount; ++sum) {
      const double x = 250 + sum * 130;
      line(out, x - 14, at, x + 14, at,
           std::string("stroke=\"#555555\" stroke-width=\"1.5\"") +
               (sum == 0 ? "" : " stroke-dasharray=\"5 3\""));
      out << "<circle cx=\"" << x << "\" cy=\"" << at << "\" r=\"4\" fill=\""
          << (sum == 0 ? "#555555" : "#ffffff") << "\" stroke=\"#555555\" stroke-width=\"1.5\"/>\n";
      text(out, x + 20, at + 4, "start", "", std::to_string(Layout::vectors[sum]) + " vectors");
   }
   // The number of runs required follows from the error allowed, 1 minus the confidence. With
   // fewer runs the legend says why the panels show no bars.
   const std::size_t needed = SignedRank::needed(1 - Summary::confidence);
   const std::string percent = Format::number(Summary::confidence * 100, 3) + "%";
   text(out, 520, at + 4, "start", "",
        summary.runCount() >= needed
            ? "bars: " + percent + " interval of the runs' own ratios"
            : "no " + percent + " intervals: " + std::to_string(summary.runCount()) + " runs, " +
                  std::to_string(needed) + " needed");
}

void SvgChart::costPanel(std::ostream& out, const Summary& summary, int panel) {
   const Summary::Ratio& ratio = Summary::costs[panel];
   const Scale y = costScale(summary, ratio);
   const double left = panelLeft[panel], right = left + plotWidth;
   const std::string name = std::string(Layout::styleName(ratio.numerator)) + " / " +
                            Layout::styleName(ratio.denominator);
   const Summary::PairedRatio& overall = summary.overall(ratio);
   // The 12 is literal text, so it has to be kept equal to Layout::sumCount * Layout::sizeCount by
   // hand.
   std::string all = "over all 12 cells: ";
   all += std::isfinite(overall.estimate) ? summary.number(overall.estimate, 3) : "NA";
   if (std::isfinite(overall.low) && std::isfinite(overall.high))
      all += " [" + summary.number(overall.low, 3) + ", " + summary.number(overall.high, 3) + "]";
   openPanel(out, "cost-panel", "data-ratio=\"" + escaped(name) + "\"", left, name, y, all);
   // Ticks, unity line and axes go out before the curves, so that the data lies on top of them.
   ticks(out, left, y, false);
   line(out, "unity", left, yOf(y, 1), right, yOf(y, 1), "stroke=\"#333333\" stroke-width=\"1.5\"");
   sizeAxis(out, panel, y.bottom);
   verticalTitle(out, panel, "CPU cycles over those of pure c (logarithmic scale)", y);
   for (int sum = 0; sum < Layout::sumCount; ++sum)
      costLine(out, summary, panel, sum, y);
   out << "</g>\n";
}

// Draws one sum's curve in a cost panel. Intervals and markers collect in `points` while the curve
// grows in `path`, because the curve is complete only after the last size but must be written
// first.
void SvgChart::costLine(std::ostream& out, const Summary& summary, int panel, int sum,
                        const Scale& y) {
   const Summary::Ratio& ratio = Summary::costs[panel];
   const std::string name = std::string(Layout::styleName(ratio.numerator)) + " / " +
                            Layout::styleName(ratio.denominator);
   const std::string colour = colours[ratio.numerator];
   const std::string sumName = std::to_string(Layout::vectors[sum]) + " vectors";
   std::ostringstream path, points;
   bool drawing = false;
   for (int size = 0; size < Layout::sizeCount; ++size) {
      const Summary::PairedRatio& r = summary.perRun(ratio, sum, size);
      const double x = costX(panel, size, sum);
      const std::string data =
          "data-sum=\"" + sumName + "\" data-size=\"" + std::to_string(Layout::size(size)) + "\"";
      // The lower bound must be positive to have a place on the logarithmic axis. The interval
      // does not depend on the estimate, which is tested separately below.
      if (std::isfinite(r.low) && std::isfinite(r.high) && r.low > 0) {
         line(points, "cost-interval", x, yOf(y, static_cast<double>(r.low)), x,
              yOf(y, static_cast<double>(r.high)),
              data + " stroke=\"" + colour + "\" stroke-width=\"2\"");
         for (const long double end : {r.low, r.high})
            line(points, x - 4, yOf(y, static_cast<double>(end)), x + 4,
                 yOf(y, static_cast<double>(end)),
                 "stroke=\"" + colour + "\" stroke-width=\"1.5\"");
      }
      // A size without a usable estimate breaks the curve instead of being bridged: the next
      // usable one starts a new segment with M. With only the third of four sizes missing, the
      // path reads M, L, M.
      if (!(std::isfinite(r.estimate) && r.estimate > 0)) {
         drawing = false;
         continue;
      }
      const double at = yOf(y, static_cast<double>(r.estimate));
      // The position is 0 while nothing has been written, so only later segments get a leading
      // space.
      path << (drawing ? " L" : (path.tellp() > 0 ? " M" : "M")) << x << ',' << at;
      drawing = true;
      points << "<circle class=\"cost\" " << data << " cx=\"" << x << "\" cy=\"" << at
             << "\" r=\"4\" fill=\"" << (sum == 0 ? colour : std::string("#ffffff"))
             << "\" stroke=\"" << colour << "\" stroke-width=\"1.5\"><title>" << escaped(name)
             << ", " << sumName << ", size " << Layout::size(size) << ": "
             << summary.number(r.estimate, 3);
      if (std::isfinite(r.low) && std::isfinite(r.high))
         points << " [" << summary.number(r.low, 3) << ", " << summary.number(r.high, 3) << "]";
      points << "</title></circle>\n";
   }
   // Written before the points, so that the white filling of hollow markers hides the curve behind
   // them. A segment of a single point draws no line, but its marker still shows it.
   if (path.tellp() > 0)
      out << "<path class=\"cost-line\" data-sum=\"" << sumName << "\" d=\"" << path.str()
          << "\" fill=\"none\" stroke=\"" << colour << "\" stroke-width=\"1.5\""
          << (sum == 0 ? "" : " stroke-dasharray=\"5 3\"") << "/>\n";
   out << points.str();
}

SvgChart::Scale SvgChart::verticalScale(const Summary& summary) {
   // Reversed limits mark that nothing was found: without any positive finite reading low stays
   // above high, and the axis falls back to 1 to 10.
   double low = HUGE_VAL, high = 0;
   for (const auto& [sum, style, size] : Cell::all()) {
      const Statistics& cycles = summary.cell(sum, style, size).cycles;
      const double min = static_cast<double>(cycles.min());
      const double max = static_cast<double>(cycles.max());
      if (min > 0 && std::isfinite(min))
         low = std::min(low, min);
      if (max > 0 && std::isfinite(max))
         high = std::max(high, max);
   }
   if (!(low <= high)) {
      low = 1;
      high = 10;
   }
   const double steps[] = {1, 2, 5};
   std::vector<double> candidates;
   // Collects 1, 2 and 5 times each power of ten in ascending order, with a decade to spare at
   // both ends. Readings from 0.3 to 4.2 give candidates from 0.01 to 500.
   for (int exponent = static_cast<int>(std::floor(std::log10(low))) - 1;
        exponent <= static_cast<int>(std::ceil(std::log10(high))) + 1; ++exponent)
      for (const double step : steps)
         candidates.push_back(step * std::pow(10.0, exponent));
   Scale scale{candidates.front(), candidates.back(), {}, cyclesTop, cyclesBottom};
   // Going up, the last match is the largest candidate not above the data; the loop after it goes
   // down and ends on the smallest one not below. For 0.3 to 4.2 the axis becomes 0.2 to 5. The
   // tolerance keeps a reading that equals a candidate on it despite rounding in pow().
   for (const double c : candidates)
      if (c <= low * (1 + 1e-9))
         scale.low = c;
   for (auto c = candidates.rbegin(); c != candidates.rend(); ++c)
      if (*c >= high * (1 - 1e-9))
         scale.high = *c;
   // If all readings equal one candidate, both limits meet there and the axis would have no
   // length: 2 to 2 becomes 2 to 20.
   if (scale.high <= scale.low)
      scale.high = scale.low * 10;
   // Beyond three decades only powers of ten are labelled: from 0.2 to 500 the ticks are 1, 10 and
   // 100.
   const bool decadesOnly = std::log10(scale.high / scale.low) > 3;
   for (const double c : candidates)
      if (c >= scale.low * (1 - 1e-9) && c <= scale.high * (1 + 1e-9)) {
         // The small addition keeps a logarithm that rounds to just under a whole number in its
         // own decade; otherwise 100 could get the mantissa 10 and lose its tick.
         const double mantissa = c / std::pow(10.0, std::floor(std::log10(c) + 1e-9));
         if (!decadesOnly || std::fabs(mantissa - 1) < 1e-6)
            scale.ticks.push_back(c);
      }
   return scale;
}

void SvgChart::panel(std::ostream& out, const Summary& summary, int sum, const Scale& y) {
   const double left = panelLeft[sum];
   openPanel(out, "panel", "data-sum=\"" + std::to_string(Layout::vectors[sum]) + " vectors\"",
             left, report::sumTitles[sum], y);
   ticks(out, left, y);
   sizeAxis(out, sum, y.bottom);
   verticalTitle(out, sum, "CPU cycles per element (logarithmic scale)", y);
   // Later styles are painted over earlier ones; the bands are mostly transparent, so those below
   // remain visible.
   for (int style = 0; style < Layout::styleCount; ++style)
      series(out, summary, sum, style, y);
   out << "</g>\n";
}

// Builds the band as one closed outline, along the maxima from left to right and back along the
// minima. The median line and its markers follow, so they lie on top of the band.
void SvgChart::series(std::ostream& out, const Summary& summary, int sum, int style,
                      const Scale& y) {
   const std::string name = escaped(Layout::styleName(style));
   std::ostringstream band, median, points;
   for (int size = 0; size < Layout::sizeCount; ++size) {
      const Statistics& cycles = summary.cell(sum, style, size).cycles;
      const double x = sizeX(sum, size);
      band << (size == 0 ? "M" : " L") << x << ',' << yOf(y, static_cast<double>(cycles.max()));
      median << (size == 0 ? "" : " ") << x << ',' << yOf(y, static_cast<double>(cycles.median()));
      points << "<circle cx=\"" << x << "\" cy=\"" << yOf(y, static_cast<double>(cycles.median()))
             << "\" r=\"3\" fill=\"" << colours[style] << "\"><title>" << name << ", size "
             << Layout::size(size) << ": median " << summary.number(cycles.median(), 3) << ", min "
             << summary.number(cycles.min(), 3) << ", max " << summary.number(cycles.max(), 3)
             << " cycles per element</title></circle>\n";
   }
   // Runs backwards so that the outline returns to its start; in ascending order its edges would
   // cross.
   for (int size = Layout::sizeCount - 1; size >= 0; --size)
      band << " L" << sizeX(sum, size) << ','
           << yOf(y, static_cast<double>(summary.cell(sum, style, size).cycles.min()));
   out << "<path class=\"band\" data-style=\"" << name << "\" d=\"" << band.str() << " Z\" fill=\""
       << colours[style] << "\" fill-opacity=\"0.2\" stroke=\"" << colours[style]
       << "\" stroke-opacity=\"0.35\" stroke-width=\"0.5\"/>\n"
       << "<polyline class=\"median\" data-style=\"" << name << "\" points=\"" << median.str()
       << "\" fill=\"none\" stroke=\"" << colours[style] << "\" stroke-width=\"2\"/>\n"
       << points.str();
}

void SvgChart::legend(std::ostream& out) {
   const double top = pageHeight - 40;
   for (int style = 0; style < Layout::styleCount; ++style) {
      // Entries start at 230, 430 and 630 for the first three styles. Each swatch repeats the
      // band's opacity and the median's line width from series().
      const double left = 230 + style * 200;
      out << "<g class=\"legend\">\n<rect x=\"" << left << "\" y=\"" << top - 8
          << "\" width=\"36\" height=\"16\" fill=\"" << colours[style]
          << "\" fill-opacity=\"0.2\"/>\n";
      line(out, left, top, left + 36, top,
           "stroke=\"" + std::string(colours[style]) + "\" stroke-width=\"2\"");
      text(out, left + 44, top + 4, "start", "", Layout::styleName(style));
      out << "</g>\n";
   }
}

} // namespace vecsum
