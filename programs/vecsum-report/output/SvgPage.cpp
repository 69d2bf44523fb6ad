/*
 * Writes the shared pieces of an SVG chart page straight to a stream: page start, panels, ticks,
 * axis titles, text and lines. Nothing is stored between calls, so the elements come out in call
 * order and later ones paint over earlier ones. Vertical positions in the tick code come from
 * `yOf`, horizontal ones on the size axis from `sizeX`, so marks placed with the same two
 * functions line up with the axes. Both `begin` and `openPanel` leave an element open that the
 * caller has to close.
 */
#include "programs/vecsum-report/output/SvgPage.h"

namespace vecsum {

void SvgPage::begin(std::ostream& out, double pageHeight) {
   out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
       << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\""
       << pageHeight << "\" viewBox=\"0 0 " << width << ' ' << pageHeight
       << "\" font-family=\"sans-serif\" font-size=\"12\">\n"
       << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
}

// `data` goes into the tag as it stands, so it must already be well-formed attribute text, while
// `title` and `subtitle` are escaped by `text`.
void SvgPage::openPanel(std::ostream& out, const char* kind, const std::string& data, double left,
                        const std::string& title, const Scale& y, const std::string& subtitle) {
   out << "<g class=\"" << kind << "\" " << data << ">\n";
   // The title moves up from 12 to 28 pixels above the plot to make room for a subtitle at 10.
   text(out, left + plotWidth / 2, y.top - (subtitle.empty() ? 12 : 28), "middle",
        "font-size=\"15\" font-weight=\"bold\"", title);
   if (!subtitle.empty())
      text(out, left + plotWidth / 2, y.top - 10, "middle", "fill=\"#444444\"", subtitle);
   out << "<rect class=\"plot-area\" x=\"" << left << "\" y=\"" << y.top << "\" width=\""
       << plotWidth << "\" height=\"" << y.bottom - y.top
       << "\" fill=\"#fafafa\" stroke=\"#888888\"/>\n";
}

void SvgPage::ticks(std::ostream& out, double left, const Scale& y, bool gridAtOne) {
   for (const double tick : y.ticks) {
      const double at = yOf(y, tick);
      // The exact comparison works because `ratioTicks` inserts the literal 1. Only the grid line
      // is left out there; the tick mark and its label are still drawn.
      if (gridAtOne || tick != 1)
         line(out, left, at, left + plotWidth, at, "stroke=\"#e4e4e4\"");
      line(out, left - 5, at, left, at, "stroke=\"#888888\"");
      text(out, left - 8, at + 4, "end", "", Format::number(tick, 3));
   }
}

std::vector<double> SvgPage::ratioTicks(const Scale& scale) {
   const std::vector<double> candidates = {
       0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1,  0.2,  0.25, 0.33, 0.4,  0.5, 0.67,
       0.8,   0.9,   0.95,  0.98, 0.99, 1,    1.01, 1.02, 1.05, 1.1,  1.25, 1.5, 2,
       2.5,   3,     4,     5,    10,   20,   50,   100,  200,  500,  1000};
   const int one =
       static_cast<int>(std::find(candidates.begin(), candidates.end(), 1.0) - candidates.begin());
   const int last = static_cast<int>(candidates.size()) - 1;
   std::vector<double> result = {1};
   // Walks upwards from 1, then downwards, measuring each gap from the last tick kept. On an axis
   // from 0.5 to 2 over 260 pixels, 1.1 lies about 18 pixels from 1 and is dropped, 1.25 lies
   // about 42 away and is kept, and 1.5 is then measured from 1.25.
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
   // The downward walk appended its values after the upward ones, so the order is restored here.
   std::sort(result.begin(), result.end());
   return result;
}

double SvgPage::sizeX(int sum, int size) {
   return panelLeft[sum] + (size + 0.5) / Layout::sizeCount * plotWidth;
}

// `scale.low` must be above 0 and differ from `scale.high`, for the logarithms and the division.
// Values outside the range land on the edge of the plot. With low 0.1, high 10, top 120 and bottom
// 480, the value 1 gives the fraction 0.5 and so the row 300.
double SvgPage::yOf(const Scale& scale, double value) {
   const double clamped = std::min(std::max(value, scale.low), scale.high);
   const double fraction = (std::log10(clamped) - std::log10(scale.low)) /
                           (std::log10(scale.high) - std::log10(scale.low));
   return scale.bottom - fraction * (scale.bottom - scale.top);
}

void SvgPage::sizeAxis(std::ostream& out, int sum, double bottom) {
   for (int size = 0; size < Layout::sizeCount; ++size) {
      const double at = sizeX(sum, size);
      line(out, at, bottom, at, bottom + 5, "stroke=\"#888888\"");
      text(out, at, bottom + 18, "middle", "", std::to_string(Layout::size(size)));
   }
   text(out, panelLeft[sum] + plotWidth / 2, bottom + 38, "middle", "",
        "vector size (elements; the sizes evenly spaced, not to scale)");
}

void SvgPage::verticalTitle(std::ostream& out, int sum, const std::string& title, const Scale& y) {
   const double titleX = panelLeft[sum] - 58, titleY = (y.top + y.bottom) / 2;
   std::ostringstream rotate;
   // Turning about the text's own anchor keeps the title centred on the axis.
   rotate << "transform=\"rotate(-90 " << titleX << ' ' << titleY << ")\"";
   text(out, titleX, titleY, "middle", rotate.str(), title);
}

std::string SvgPage::escaped(const std::string& text) {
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
      // The cast matters where char is signed: bytes of multi-byte UTF-8 characters would be
      // negative there and turn into spaces.
      default:
         // XML allows no control characters but tab and line ends.
         result += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
      }
   }
   return result;
}

void SvgPage::text(std::ostream& out, double x, double y, const char* anchor,
                   const std::string& attributes, const std::string& content) {
   out << "<text x=\"" << x << "\" y=\"" << y << "\" text-anchor=\"" << anchor << "\" "
       << attributes << '>' << escaped(content) << "</text>\n";
}

void SvgPage::line(std::ostream& out, const char* kind, double x1, double y1, double x2, double y2,
                   const std::string& attributes) {
   // An empty `kind` leaves out the class attribute; a null one must not be passed, since its
   // first character is read.
   out << "<line" << (*kind ? std::string(" class=\"") + kind + "\"" : "") << " x1=\"" << x1
       << "\" y1=\"" << y1 << "\" x2=\"" << x2 << "\" y2=\"" << y2 << "\" " << attributes << "/>\n";
}

void SvgPage::line(std::ostream& out, double x1, double y1, double x2, double y2,
                   const std::string& attributes) {
   line(out, "", x1, y1, x2, y2, attributes);
}

} // namespace vecsum
