#pragma once

#include <ostream>
#include <string>

#include "programs/vecsum-report/Layout.h"

namespace vecsum {
namespace {

// What the charts of vecsum-report share: the page with its two panels, one
// per sum, the colours of the styles, and the writing of text and lines.
class SvgPage {
protected:
   static constexpr double width = 1000, height = 600;
   static constexpr double panelLeft[Layout::sumCount] = {90, 590};
   static constexpr double plotWidth = 380, plotTop = 120, plotBottom = 480;
   static constexpr const char* colours[Layout::styleCount] = {"#1f77b4", "#d62728", "#2ca02c"};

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
