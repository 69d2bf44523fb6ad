/*
 * Streams a summary as one JSON object with the members context, cells and ratios, in that order
 * and without building a tree first. The syntax is assembled by hand, so validity rests on two
 * helpers: text goes through string(), which quotes and escapes, and measured figures through
 * number(), which gives null for what JSON cannot express. Commas come from a separator that is a
 * bare line break before the first element of an array and a comma with a line break after it.
 */
#include "programs/vecsum-report/output/JsonWriter.h"

#include "programs/common/Cell.h"
#include "programs/common/Utf8.h"

namespace vecsum {

void JsonWriter::write(std::ostream& out, const Summary& summary) {
   out << "{\n  \"context\": ";
   context(out, ContextLines::of(summary));
   out << ",\n  \"cells\": [";
   const char* separator = "\n";
   for (const auto& [sum, style, size] : Cell::all()) {
      const Summary::Cell& cell = summary.cell(sum, style, size);
      out << separator << "    {\"vectors\": " << Layout::vectors[sum]
          << ", \"style\": " << string(Layout::styleName(style))
          << ", \"size\": " << Layout::size(size) << ", \"runs\": " << cell.cycles.count();
      for (const Summary::Measure& measure : Summary::measures) {
         out << ", " << string(measure.name) << ": {";
         // The loop must bind by reference: the first statistic is recognised by its address, and
         // a copy would never match it. A measure not shown for this cell keeps all its keys with
         // null values, so every cell object has the same shape.
         for (const Summary::Statistic& statistic : Summary::statistics)
            out << (&statistic == Summary::statistics ? "" : ", ") << string(statistic.name) << ": "
                << (Summary::shown(cell, measure)
                        ? number(summary, ((cell.*measure.statistics).*statistic.value)())
                        : "null");
         out << '}';
      }
      out << ", \"noise_pct\": " << number(summary, cell.noise())
          << ", \"noisy\": " << (cell.noisy() ? "true" : "false")
          << ", \"cpu_coarse\": " << (cell.coarse ? "true" : "false") << '}';
      separator = ",\n";
   }
   out << "\n  ],\n  \"ratios\": [";
   // Back to the bare line break, or the second array would open with a comma.
   separator = "\n";
   for (int sum = 0; sum < Layout::sumCount; ++sum)
      for (int size = 0; size < Layout::sizeCount; ++size) {
         out << separator << "    {\"vectors\": " << Layout::vectors[sum]
             << ", \"size\": " << Layout::size(size);
         for (const Summary::Ratio& ratio : Summary::ratios)
            out << ", " << string(ratio.name) << ": "
                << number(summary, summary.ratio(ratio, sum, size));
         for (const Summary::Ratio& ratio : Summary::ratios)
            paired(out, summary, ratio, sum, size);
         // A cost that listed() reports is skipped, so that its key does not appear twice in one
         // object.
         for (const Summary::Ratio& ratio : Summary::costs)
            if (!Summary::listed(ratio)) {
               out << ", " << string(ratio.name) << ": "
                   << number(summary, summary.ratio(ratio, sum, size));
               paired(out, summary, ratio, sum, size);
            }
         out << '}';
         separator = ",\n";
      }
   out << "\n  ]\n}\n";
}

// The keys come from the ratio's name plus a suffix, so renaming a ratio renames all of them. Each
// of the three figures turns null on its own.
void JsonWriter::paired(std::ostream& out, const Summary& summary, const Summary::Ratio& ratio,
                        int sum, int size) {
   const Summary::PairedRatio& paired = summary.perRun(ratio, sum, size);
   const std::string name = ratio.name;
   out << ", " << string(name + "_per_run") << ": " << number(summary, paired.estimate) << ", "
       << string(name + "_low") << ": " << number(summary, paired.low) << ", "
       << string(name + "_high") << ": " << number(summary, paired.high);
}

void JsonWriter::context(std::ostream& out, const std::vector<ContextLines::Line>& lines) {
   out << "{";
   const char* separator = "\n";
   for (const ContextLines::Line& line : lines) {
      // The null test comes first because the other two branches dereference the value. A value
      // flagged as a number goes out unquoted, so its text must already be a valid JSON number.
      out << separator << "    " << string(line.key) << ": "
          << (!line.value   ? "null"
              : line.number ? *line.value
                            : string(*line.value));
      separator = ",\n";
   }
   out << "\n  }";
}

std::string JsonWriter::number(const Summary& summary, long double value) {
   // JSON has no notation for NaN or infinity.
   return std::isfinite(value) ? summary.number(value) : "null";
}

std::string JsonWriter::number(const Precision& precision, long double value) {
   return std::isfinite(value) ? precision.number(value) : "null";
}

std::string JsonWriter::number(long double value) {
   return std::isfinite(value) ? Format::number(value) : "null";
}

std::string JsonWriter::string(const std::string& text) {
   std::string result = "\"";
   // As shown (Utf8::shown): valid UTF-8, whatever bytes it was.
   for (const char c : Utf8::shown(text)) {
      if (c == '"' || c == '\\') {
         result += '\\';
         result += c;
      } else if (static_cast<unsigned char>(c) < 0x20) {
         char escape[8];
         std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
         result += escape;
      } else {
         result += c;
      }
   }
   return result + "\"";
}

} // namespace vecsum
