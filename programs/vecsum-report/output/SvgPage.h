#pragma once

#include <algorithm>
#include <cmath>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "programs/common/Format.h"
#include "programs/common/Layout.h"

namespace vecsum {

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
   static void begin(std::ostream& out, double pageHeight = height);

   // Opens the group of a panel at `left` with the class `kind` and the data
   // attribute `data` (name="value"): its title above (and under it the
   // line `subtitle` when there is one) and its plot area over the height of
   // `y`. The caller closes the group with "</g>".
   static void openPanel(std::ostream& out, const char* kind, const std::string& data, double left,
                         const std::string& title, const Scale& y,
                         const std::string& subtitle = "");

   // The ticks of `y` left of the plot area at `left`, and a grid line
   // across it at each (but at 1 when `gridAtOne` is false).
   static void ticks(std::ostream& out, double left, const Scale& y, bool gridAtOne = true);

   // The ticks of an axis of ratios: 1 and, from it outwards, values of 1,
   // 2 and 5 per decade and the near ratios (0.9, 1.1, ...) at least 22
   // pixels apart.
   static std::vector<double> ratioTicks(const Scale& scale);

   // The sizes stand at six evenly spaced positions in their order: on a
   // scale of their values 510 and 515 would fall on one point.
   static double sizeX(int sum, int size);

   static double yOf(const Scale& scale, double value);

   // Under the plot area of panel `sum`, whose bottom is `bottom`: a tick
   // and the value of every size, and the axis title.
   static void sizeAxis(std::ostream& out, int sum, double bottom = plotBottom);

   // The title of the vertical axis of panel `sum`, turned to read upwards.
   static void verticalTitle(std::ostream& out, int sum, const std::string& title, const Scale& y);

   static std::string escaped(const std::string& text);

   static void text(std::ostream& out, double x, double y, const char* anchor,
                    const std::string& attributes, const std::string& content);

   // A line of the class `kind` (none when it is empty).
   static void line(std::ostream& out, const char* kind, double x1, double y1, double x2, double y2,
                    const std::string& attributes);

   static void line(std::ostream& out, double x1, double y1, double x2, double y2,
                    const std::string& attributes);
};

} // namespace vecsum
