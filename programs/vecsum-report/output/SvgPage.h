#pragma once

#include <algorithm>
#include <cmath>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "programs/common/Layout.h"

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

   // A logarithmic vertical axis from `low` to `high`, with its ticks.
   struct Scale {
      double low, high;
      std::vector<double> ticks;
   };

   // The sizes stand at six evenly spaced positions in their order: on a
   // scale of their values 510 and 515 would fall on one point.
   static double sizeX(int sum, int size) {
      return panelLeft[sum] + (size + 0.5) / Layout::sizeCount * plotWidth;
   }

   static double yOf(const Scale& scale, double value) {
      const double clamped = std::min(std::max(value, scale.low), scale.high);
      const double fraction = (std::log10(clamped) - std::log10(scale.low)) /
                              (std::log10(scale.high) - std::log10(scale.low));
      return plotBottom - fraction * (plotBottom - plotTop);
   }

   // Under the plot area of panel `sum`: a tick and the value of every size,
   // and the axis title.
   static void sizeAxis(std::ostream& out, int sum) {
      for (int size = 0; size < Layout::sizeCount; ++size) {
         const double at = sizeX(sum, size);
         line(out, at, plotBottom, at, plotBottom + 5, "stroke=\"#888888\"");
         text(out, at, plotBottom + 18, "middle", "", std::to_string(Layout::size(size)));
      }
      text(out, panelLeft[sum] + plotWidth / 2, plotBottom + 38, "middle", "",
           "vector size (elements; the sizes evenly spaced, not to scale)");
   }

   // The title of the vertical axis of panel `sum`, turned to read upwards.
   static void verticalTitle(std::ostream& out, int sum, const std::string& title) {
      const double titleX = panelLeft[sum] - 58, titleY = (plotTop + plotBottom) / 2;
      std::ostringstream rotate;
      rotate << "transform=\"rotate(-90 " << titleX << ' ' << titleY << ")\"";
      text(out, titleX, titleY, "middle", rotate.str(), title);
   }

   static std::string escaped(const std::string& text) {
      std::string result;
      for (const char c : text) {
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
