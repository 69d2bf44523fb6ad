#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "programs/common/Format.h"
#include "programs/common/Layout.h"
#include "programs/vecsum-report/compare/Comparison.h"
#include "programs/vecsum-report/output/JsonWriter.h"
#include "programs/vecsum-report/summary/Summary.h"

namespace vecsum {
namespace {

// A comparison as tab-separated values (the context as comment lines "# key:
// value", a header row, one row per cell and the geometric mean row) or as one
// JSON document with the same names and figures.
class CompareWriter {
public:
   static constexpr const char* columns[] = {
       "vectors",    "style",          "size",          "base_runs",  "new_runs", "base_median",
       "new_median", "ratio",          "ratio_low",     "ratio_high", "p_value",  "verdict",
       "p_method",   "base_noise_pct", "new_noise_pct", "note"};

   static void tsv(std::ostream& out, const Comparison& comparison,
                   const std::vector<Summary::Field>& context) {
      for (const Summary::Field& field : context)
         out << "# " << field.key << ": "
             << (field.kind == Summary::Field::Missing ? "unknown" : field.value) << '\n';
      for (const char* column : columns)
         out << (column == columns[0] ? "" : "\t") << column;
      out << '\n';
      for (int sum = 0; sum < Layout::sumCount; ++sum)
         for (int style = 0; style < Layout::styleCount; ++style)
            for (int size = 0; size < Layout::sizeCount; ++size) {
               out << Layout::vectors[sum] << '\t' << Layout::styleName(style) << '\t'
                   << Layout::size(size);
               tsvFigures(out, comparison.row(sum, style, size));
            }
      out << "all\tgeometric mean\tall";
      tsvFigures(out, comparison.geometricMean());
   }

   static void json(std::ostream& out, const Comparison& comparison,
                    const std::vector<Summary::Field>& context) {
      out << "{\n  \"context\": ";
      JsonWriter::context(out, context);
      out << ",\n  \"cells\": [";
      const char* separator = "\n";
      for (int sum = 0; sum < Layout::sumCount; ++sum)
         for (int style = 0; style < Layout::styleCount; ++style)
            for (int size = 0; size < Layout::sizeCount; ++size) {
               out << separator << "    {\"vectors\": " << Layout::vectors[sum]
                   << ", \"style\": " << JsonWriter::string(Layout::styleName(style))
                   << ", \"size\": " << Layout::size(size);
               jsonFigures(out, comparison.row(sum, style, size));
               separator = ",\n";
            }
      out << "\n  ],\n  \"geometric_mean\": {\"cells\": " << Comparison::cellCount;
      jsonFigures(out, comparison.geometricMean());
      out << "\n}\n";
   }

private:
   static std::string pMethod(const Comparison::Row& row) {
      if (!(row.p >= 0))
         return "NA";
      return row.exact ? "exact" : "normal";
   }

   static void tsvFigures(std::ostream& out, const Comparison::Row& row) {
      out << '\t' << row.baseRuns << '\t' << row.newRuns << '\t' << Format::number(row.baseMedian)
          << '\t' << Format::number(row.newMedian) << '\t' << Format::number(row.ratio) << '\t'
          << Format::number(row.low) << '\t' << Format::number(row.high) << '\t'
          << Format::number(row.p, 4) << '\t' << Comparison::name(row.verdict) << '\t'
          << pMethod(row) << '\t' << Format::number(row.baseNoise, 3) << '\t'
          << Format::number(row.newNoise, 3) << '\t' << row.note << '\n';
   }

   static void jsonFigures(std::ostream& out, const Comparison::Row& row) {
      out << ", \"base_runs\": " << row.baseRuns << ", \"new_runs\": " << row.newRuns
          << ", \"base_median\": " << JsonWriter::number(row.baseMedian)
          << ", \"new_median\": " << JsonWriter::number(row.newMedian)
          << ", \"ratio\": " << JsonWriter::number(row.ratio)
          << ", \"ratio_low\": " << JsonWriter::number(row.low)
          << ", \"ratio_high\": " << JsonWriter::number(row.high)
          << ", \"p_value\": " << JsonWriter::number(row.p)
          << ", \"verdict\": " << JsonWriter::string(Comparison::name(row.verdict))
          << ", \"p_method\": " << JsonWriter::string(pMethod(row))
          << ", \"base_noise_pct\": " << JsonWriter::number(row.baseNoise)
          << ", \"new_noise_pct\": " << JsonWriter::number(row.newNoise)
          << ", \"note\": " << JsonWriter::string(row.note) << '}';
   }
};

} // namespace
} // namespace vecsum
