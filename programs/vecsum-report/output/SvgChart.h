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
namespace {

// The summary as an SVG chart: cycles per element on a logarithmic axis
// against the six sizes at evenly spaced positions, one panel per sum, in each panel one line per
// style through the medians over a band from the minimum to the maximum. Title, context, axis
// titles and legend make it readable on its own. Panels, plot areas, lines and bands carry the
// classes "panel", "plot-area", "median" and "band", and the lines and bands the style in
// data-style.
class SvgChart : private SvgPage {
public:
   static void write(std::ostream& out, const Summary& summary) {
      const Scale y = verticalScale(summary);
      out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\""
          << height << "\" viewBox=\"0 0 " << width << ' ' << height
          << "\" font-family=\"sans-serif\" font-size=\"12\">\n"
          << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
      text(out, width / 2, 30, "middle", "font-size=\"18\" font-weight=\"bold\"",
           "Cost of adding vectors of doubles: CPU cycles per element");
      text(out, width / 2, 52, "middle", "fill=\"#444444\"",
           summary.contextValue("processor") + " \xc2\xb7 " + summary.contextValue("compiler") +
               " " + summary.contextValue("flags"));
      text(out, width / 2, 70, "middle", "fill=\"#444444\"",
           "median of " + summary.contextValue("runs") + " runs of " +
               summary.contextValue("repetitions") + " repetitions per measurement (line), " +
               "minimum to maximum (band) \xc2\xb7 time-stamp counter " +
               summary.contextValue("tsc_ghz") + " GHz \xc2\xb7 taken " +
               summary.contextValue("taken"));
      for (int sum = 0; sum < Layout::sumCount; ++sum)
         panel(out, summary, sum, y);
      legend(out);
      out << "</svg>\n";
   }

private:
   // A logarithmic scale from `low` to `high`, with its tick values.
   static Scale verticalScale(const Summary& summary) {
      double low = HUGE_VAL, high = 0;
      for (int sum = 0; sum < Layout::sumCount; ++sum)
         for (int style = 0; style < Layout::styleCount; ++style)
            for (int size = 0; size < Layout::sizeCount; ++size) {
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
      for (int exponent = static_cast<int>(std::floor(std::log10(low))) - 1;
           exponent <= static_cast<int>(std::ceil(std::log10(high))) + 1; ++exponent)
         for (const double step : steps)
            candidates.push_back(step * std::pow(10.0, exponent));
      Scale scale{candidates.front(), candidates.back(), {}};
      for (const double c : candidates)
         if (c <= low * (1 + 1e-9))
            scale.low = c;
      for (auto c = candidates.rbegin(); c != candidates.rend(); ++c)
         if (*c >= high * (1 - 1e-9))
            scale.high = *c;
      if (scale.high <= scale.low)
         scale.high = scale.low * 10;
      const bool decadesOnly = std::log10(scale.high / scale.low) > 3;
      for (const double c : candidates)
         if (c >= scale.low * (1 - 1e-9) && c <= scale.high * (1 + 1e-9)) {
            const double mantissa = c / std::pow(10.0, std::floor(std::log10(c) + 1e-9));
            if (!decadesOnly || std::fabs(mantissa - 1) < 1e-6)
               scale.ticks.push_back(c);
         }
      return scale;
   }

   static void panel(std::ostream& out, const Summary& summary, int sum, const Scale& y) {
      const double left = panelLeft[sum], right = left + plotWidth;
      out << "<g class=\"panel\" data-sum=\"" << Layout::vectors[sum] << " vectors\">\n";
      text(out, left + plotWidth / 2, plotTop - 12, "middle",
           "font-size=\"15\" font-weight=\"bold\"", report::sumTitles[sum]);
      out << "<rect class=\"plot-area\" x=\"" << left << "\" y=\"" << plotTop << "\" width=\""
          << plotWidth << "\" height=\"" << plotBottom - plotTop
          << "\" fill=\"#fafafa\" stroke=\"#888888\"/>\n";
      for (const double tick : y.ticks) {
         const double at = yOf(y, tick);
         line(out, left, at, right, at, "stroke=\"#dddddd\"");
         line(out, left - 5, at, left, at, "stroke=\"#888888\"");
         text(out, left - 8, at + 4, "end", "", Format::number(tick, 3));
      }
      sizeAxis(out, sum);
      verticalTitle(out, sum, "CPU cycles per element (logarithmic scale)");
      for (int style = 0; style < Layout::styleCount; ++style)
         series(out, summary, sum, style, y);
      out << "</g>\n";
   }

   static void series(std::ostream& out, const Summary& summary, int sum, int style,
                      const Scale& y) {
      const std::string name = escaped(Layout::styleName(style));
      std::ostringstream band, median, points;
      for (int size = 0; size < Layout::sizeCount; ++size) {
         const Statistics& cycles = summary.cell(sum, style, size).cycles;
         const double x = sizeX(sum, size);
         band << (size == 0 ? "M" : " L") << x << ',' << yOf(y, static_cast<double>(cycles.max()));
         median << (size == 0 ? "" : " ") << x << ','
                << yOf(y, static_cast<double>(cycles.median()));
         points << "<circle cx=\"" << x << "\" cy=\""
                << yOf(y, static_cast<double>(cycles.median())) << "\" r=\"3\" fill=\""
                << colours[style] << "\"><title>" << name << ", size " << Layout::size(size)
                << ": median " << Format::number(cycles.median(), 3) << ", min "
                << Format::number(cycles.min(), 3) << ", max " << Format::number(cycles.max(), 3)
                << " cycles per element</title></circle>\n";
      }
      for (int size = Layout::sizeCount - 1; size >= 0; --size)
         band << " L" << sizeX(sum, size) << ','
              << yOf(y, static_cast<double>(summary.cell(sum, style, size).cycles.min()));
      out << "<path class=\"band\" data-style=\"" << name << "\" d=\"" << band.str()
          << " Z\" fill=\"" << colours[style] << "\" fill-opacity=\"0.2\" stroke=\""
          << colours[style] << "\" stroke-opacity=\"0.35\" stroke-width=\"0.5\"/>\n"
          << "<polyline class=\"median\" data-style=\"" << name << "\" points=\"" << median.str()
          << "\" fill=\"none\" stroke=\"" << colours[style] << "\" stroke-width=\"2\"/>\n"
          << points.str();
   }

   static void legend(std::ostream& out) {
      const double top = height - 40;
      for (int style = 0; style < Layout::styleCount; ++style) {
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
};

} // namespace
} // namespace vecsum
