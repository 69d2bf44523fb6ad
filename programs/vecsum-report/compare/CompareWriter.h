#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "programs/common/Format.h"
#include "programs/common/Layout.h"
#include "programs/common/Utf8.h"
#include "programs/vecsum-report/compare/Comparison.h"
#include "programs/vecsum-report/output/JsonWriter.h"
#include "programs/vecsum-report/summary/Precision.h"
#include "programs/vecsum-report/summary/Summary.h"

namespace vecsum {
namespace {

// A comparison as tab-separated values (the context as comment lines "# key:
// value", a header row, one row per cell and the geometric mean row) or as one
// JSON document with the same names and figures.
class CompareWriter {
public:
   static constexpr const char* columns[] = {
       "vectors", "style", "size", "base_runs", "new_runs", "base_median", "new_median", "ratio",
       "ratio_low", "ratio_high", "p_value", "verdict", "p_method", "base_noise_pct",
       "new_noise_pct", "note",
       // Added after the first: the gate's bound, what the row could detect,
       // and its verdict without the runs slow in all cells.
       "gate_low", "detectable_pct", "runs_to_decide", "verdict_without_slow_runs"};

   // `after`: the lines under the table (in JSON, more of the context).
   static void tsv(std::ostream& out, const Comparison& comparison,
                   const std::vector<Summary::Field>& context,
                   const std::vector<Summary::Field>& after = {}) {
      for (const Summary::Field& field : context)
         out << "# " << field.key << ": "
             << (field.kind == Summary::Field::Missing ? "unknown" : Utf8::shown(field.value))
             << '\n';
      for (const char* column : columns)
         out << (column == columns[0] ? "" : "\t") << column;
      out << '\n';
      for (int sum = 0; sum < Layout::sumCount; ++sum)
         for (int style = 0; style < Layout::styleCount; ++style)
            for (int size = 0; size < Layout::sizeCount; ++size) {
               out << Layout::vectors[sum] << '\t' << Layout::styleName(style) << '\t'
                   << Layout::size(size);
               tsvFigures(out, comparison.precision(), comparison.row(sum, style, size),
                          without(comparison, sum, style, size));
            }
      out << "all\tgeometric mean\tall";
      tsvFigures(out, comparison.precision(), comparison.geometricMean(), without(comparison));
      for (const Summary::Field& field : after)
         out << "# " << field.key << ": "
             << (field.kind == Summary::Field::Missing ? "unknown" : Utf8::shown(field.value))
             << '\n';
   }

   static void json(std::ostream& out, const Comparison& comparison,
                    const std::vector<Summary::Field>& context,
                    const std::vector<Summary::Field>& after = {}) {
      out << "{\n  \"context\": ";
      std::vector<Summary::Field> all = context;
      all.insert(all.end(), after.begin(), after.end());
      JsonWriter::context(out, all);
      out << ",\n  \"cells\": [";
      const char* separator = "\n";
      for (int sum = 0; sum < Layout::sumCount; ++sum)
         for (int style = 0; style < Layout::styleCount; ++style)
            for (int size = 0; size < Layout::sizeCount; ++size) {
               out << separator << "    {\"vectors\": " << Layout::vectors[sum]
                   << ", \"style\": " << JsonWriter::string(Layout::styleName(style))
                   << ", \"size\": " << Layout::size(size);
               jsonFigures(out, comparison.precision(), comparison.row(sum, style, size),
                           without(comparison, sum, style, size));
               separator = ",\n";
            }
      out << "\n  ],\n  \"geometric_mean\": {\"cells\": " << comparison.meanCells();
      jsonFigures(out, comparison.precision(), comparison.geometricMean(), without(comparison));
      out << "\n}\n";
   }

private:
   static std::string pMethod(const Comparison::Row& row) {
      if (!(row.p >= 0))
         return "NA";
      return row.exact ? "exact" : "normal";
   }

   // The row of the comparison without its slow runs; null without any.
   static const Comparison::Row* without(const Comparison& comparison, int sum, int style,
                                         int size) {
      const Comparison* other = comparison.withoutSlowRuns();
      return other ? &other->row(sum, style, size) : nullptr;
   }

   static const Comparison::Row* without(const Comparison& comparison) {
      const Comparison* other = comparison.withoutSlowRuns();
      return other ? &other->geometricMean() : nullptr;
   }

   static std::string withoutVerdict(const Comparison::Row* other) {
      return other ? Comparison::name(other->verdict) : "NA";
   }

   static std::string runsToDecide(const Comparison::Row& row) {
      return row.verdict == Comparison::Unsure && row.runsToDecide > 0
                 ? std::to_string(row.runsToDecide)
                 : "NA";
   }

   // The figures that come from the cycles (medians, ratios, their bounds,
   // the noise) follow the precision of the readings; the p-value comes from
   // the ranks of the runs and has its own four digits.
   static void tsvFigures(std::ostream& out, const Precision& precision, const Comparison::Row& row,
                          const Comparison::Row* other) {
      out << '\t' << row.baseRuns << '\t' << row.newRuns << '\t' << precision.number(row.baseMedian)
          << '\t' << precision.number(row.newMedian) << '\t' << precision.number(row.ratio) << '\t'
          << precision.number(row.low) << '\t' << precision.number(row.high) << '\t'
          << Format::number(row.p, 4) << '\t' << Comparison::name(row.verdict) << '\t'
          << pMethod(row) << '\t' << precision.number(row.baseNoise, 3) << '\t'
          << precision.number(row.newNoise, 3) << '\t' << row.note << '\t'
          << precision.number(row.gateLow) << '\t' << precision.number(row.detectablePercent, 3)
          << '\t' << runsToDecide(row) << '\t' << withoutVerdict(other) << '\n';
   }

   // As in the table, at the precision of the readings; the p-value to six
   // digits.
   static void jsonFigures(std::ostream& out, const Precision& precision,
                           const Comparison::Row& row, const Comparison::Row* other) {
      out << ", \"base_runs\": " << row.baseRuns << ", \"new_runs\": " << row.newRuns
          << ", \"base_median\": " << JsonWriter::number(precision, row.baseMedian)
          << ", \"new_median\": " << JsonWriter::number(precision, row.newMedian)
          << ", \"ratio\": " << JsonWriter::number(precision, row.ratio)
          << ", \"ratio_low\": " << JsonWriter::number(precision, row.low)
          << ", \"ratio_high\": " << JsonWriter::number(precision, row.high)
          << ", \"p_value\": " << JsonWriter::number(row.p)
          << ", \"verdict\": " << JsonWriter::string(Comparison::name(row.verdict))
          << ", \"p_method\": " << JsonWriter::string(pMethod(row))
          << ", \"base_noise_pct\": " << JsonWriter::number(precision, row.baseNoise)
          << ", \"new_noise_pct\": " << JsonWriter::number(precision, row.newNoise)
          << ", \"note\": " << JsonWriter::string(row.note)
          << ", \"gate_low\": " << JsonWriter::number(precision, row.gateLow)
          << ", \"detectable_pct\": " << JsonWriter::number(precision, row.detectablePercent)
          << ", \"runs_to_decide\": "
          << (runsToDecide(row) == "NA" ? std::string("null") : runsToDecide(row))
          << ", \"verdict_without_slow_runs\": "
          << (other ? JsonWriter::string(Comparison::name(other->verdict)) : std::string("null"))
          << '}';
   }
};

} // namespace
} // namespace vecsum
