#pragma once

#include <algorithm>
#include <cmath>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "programs/common/Format.h"
#include "programs/common/Layout.h"
#include "programs/common/Utf8.h"

namespace vecsum {
namespace {

// What the charts of vecsum-report share: the page with its two panels, one
// per sum, the colours of the styles, the axes, and the writing of text and
// lines.
class SvgPage {
protected:
   static constexpr double width = 1000, height = 600;
   static constexpr double panelLeft[Layout::sumCount] = {90, 590};
   static constexpr double plotWidth = 380, plotTop = 120, plotBottom = 480;
   static constexpr const char* colours[Layout::styleCount] = {"#1f77b4", "#d62728", "#2ca02c"};

   // A logarithmic vertical axis from `low` to `high`, with its ticks, drawn
   // from the pixel row `bottom` up to `top`.
   struct Scale {
      double low, high;
      std::vector<double> ticks;
      double top = plotTop, bottom = plotBottom;
   };

   // The start of a page `height` pixels high: the document and its white
   // background.
   static void begin(std::ostream& out, double pageHeight = height) {
      out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\""
          << pageHeight << "\" viewBox=\"0 0 " << width << ' ' << pageHeight
          << "\" font-family=\"sans-serif\" font-size=\"12\">\n"
          << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
   }

   // Opens the group of a panel at `left` with the class `kind` and the data
   // attribute `data` (name="value"): its title above (and under it the
   // line `subtitle` when there is one) and its plot area over the height of
   // `y`. The caller closes the group with "</g>".
   static void openPanel(std::ostream& out, const char* kind, const std::string& data, double left,
                         const std::string& title, const Scale& y,
                         const std::string& subtitle = "") {
      out << "<g class=\"" << kind << "\" " << data << ">\n";
      text(out, left + plotWidth / 2, y.top - (subtitle.empty() ? 12 : 28), "middle",
           "font-size=\"15\" font-weight=\"bold\"", title);
      if (!subtitle.empty())
         text(out, left + plotWidth / 2, y.top - 10, "middle", "fill=\"#444444\"", subtitle);
      out << "<rect class=\"plot-area\" x=\"" << left << "\" y=\"" << y.top << "\" width=\""
          << plotWidth << "\" height=\"" << y.bottom - y.top
          << "\" fill=\"#fafafa\" stroke=\"#888888\"/>\n";
   }

   // The ticks of `y` left of the plot area at `left`, and a grid line
   // across it at each (but at 1 when `gridAtOne` is false).
   static void ticks(std::ostream& out, double left, const Scale& y, bool gridAtOne = true) {
      for (const double tick : y.ticks) {
         const double at = yOf(y, tick);
         if (gridAtOne || tick != 1)
            line(out, left, at, left + plotWidth, at, "stroke=\"#e4e4e4\"");
         line(out, left - 5, at, left, at, "stroke=\"#888888\"");
         text(out, left - 8, at + 4, "end", "", Format::number(tick, 3));
      }
   }

   // The ticks of an axis of ratios: 1 and, from it outwards, values of 1,
   // 2 and 5 per decade and the near ratios (0.9, 1.1, ...) at least 22
   // pixels apart.
   static std::vector<double> ratioTicks(const Scale& scale) {
      const std::vector<double> candidates = {
          0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1,  0.2,  0.25, 0.33, 0.4,  0.5, 0.67,
          0.8,   0.9,   0.95,  0.98, 0.99, 1,    1.01, 1.02, 1.05, 1.1,  1.25, 1.5, 2,
          2.5,   3,     4,     5,    10,   20,   50,   100,  200,  500,  1000};
      const int one = static_cast<int>(std::find(candidates.begin(), candidates.end(), 1.0) -
                                       candidates.begin());
      const int last = static_cast<int>(candidates.size()) - 1;
      std::vector<double> result = {1};
      for (const int direction : {1, -1}) {
         double previous = 1;
         for (int i = one + direction; i >= 0 && i <= last; i += direction) {
            const double c = candidates[i];
            if (c < scale.low || c > scale.high)
               continue;
            if (std::fabs(yOf(scale, c) - yOf(scale, previous)) >= 22) {
               result.push_back(c);
               previous = c;
            }
         }
      }
      std::sort(result.begin(), result.end());
      return result;
   }

   // The sizes stand at six evenly spaced positions in their order: on a
   // scale of their values 510 and 515 would fall on one point.
   static double sizeX(int sum, int size) {
      return panelLeft[sum] + (size + 0.5) / Layout::sizeCount * plotWidth;
   }

   static double yOf(const Scale& scale, double value) {
      const double clamped = std::min(std::max(value, scale.low), scale.high);
      const double fraction = (std::log10(clamped) - std::log10(scale.low)) /
                              (std::log10(scale.high) - std::log10(scale.low));
      return scale.bottom - fraction * (scale.bottom - scale.top);
   }

   // Under the plot area of panel `sum`, whose bottom is `bottom`: a tick
   // and the value of every size, and the axis title.
   static void sizeAxis(std::ostream& out, int sum, double bottom = plotBottom) {
      for (int size = 0; size < Layout::sizeCount; ++size) {
         const double at = sizeX(sum, size);
         line(out, at, bottom, at, bottom + 5, "stroke=\"#888888\"");
         text(out, at, bottom + 18, "middle", "", std::to_string(Layout::size(size)));
      }
      text(out, panelLeft[sum] + plotWidth / 2, bottom + 38, "middle", "",
           "vector size (elements; the sizes evenly spaced, not to scale)");
   }

   // The title of the vertical axis of panel `sum`, turned to read upwards.
   static void verticalTitle(std::ostream& out, int sum, const std::string& title, const Scale& y) {
      const double titleX = panelLeft[sum] - 58, titleY = (y.top + y.bottom) / 2;
      std::ostringstream rotate;
      rotate << "transform=\"rotate(-90 " << titleX << ' ' << titleY << ")\"";
      text(out, titleX, titleY, "middle", rotate.str(), title);
   }

   // `text` shown (Utf8::shown: valid UTF-8 of characters XML allows, no
   // controls) with the characters of markup escaped.
   static std::string escaped(const std::string& text) {
      std::string result;
      for (const char c : Utf8::shown(text)) {
         switch (c) {
         case '&':
            result += "&amp;";
            break;
         case '<':
            result += "&lt;";
            break;
         case '>':
            result += "&gt;";
            break;
         case '"':
            result += "&quot;";
            break;
         default:
            // XML allows no control characters but tab and line ends.
            result += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
         }
      }
      return result;
   }

   static void text(std::ostream& out, double x, double y, const char* anchor,
                    const std::string& attributes, const std::string& content) {
      out << "<text x=\"" << x << "\" y=\"" << y << "\" text-anchor=\"" << anchor << "\" "
          << attributes << '>' << escaped(content) << "</text>\n";
   }

   // A line of the class `kind` (none when it is empty).
   static void line(std::ostream& out, const char* kind, double x1, double y1, double x2, double y2,
                    const std::string& attributes) {
      out << "<line" << (*kind ? std::string(" class=\"") + kind + "\"" : "") << " x1=\"" << x1
          << "\" y1=\"" << y1 << "\" x2=\"" << x2 << "\" y2=\"" << y2 << "\" " << attributes
          << "/>\n";
   }

   static void line(std::ostream& out, double x1, double y1, double x2, double y2,
                    const std::string& attributes) {
      line(out, "", x1, y1, x2, y2, attributes);
   }
};

} // namespace
} // namespace vecsum
