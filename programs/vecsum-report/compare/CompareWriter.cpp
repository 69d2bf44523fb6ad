/*
 * Writes one finished comparison in two formats: a table row or JSON object for every cell, in the
 * order of Cell::all(), then the geometric mean. Both formats take their figures from the same
 * Row, and the Row of the comparison without slow runs adds just its verdict. The two public
 * methods write the keys of a row, and the figure helpers append the rest and close the row, so
 * keys must come first. Nothing is kept between calls.
 */
#include "programs/vecsum-report/compare/CompareWriter.h"

#include "programs/common/Cell.h"
#include "programs/vecsum-report/compare/RowNote.h"
#include "programs/vecsum-report/output/TsvWriter.h"

namespace vecsum {

void CompareWriter::tsv(std::ostream& out, const Comparison& comparison,
                        const std::vector<ContextLines::Line>& context,
                        const std::vector<ContextLines::Line>& after) {
   TsvWriter::context(out, context);
   // Compares pointers, not text: `column` is a copy of an array element, so it equals columns[0]
   // in the first round, which gets no tab before it.
   for (const char* column : columns)
      out << (column == columns[0] ? "" : "\t") << column;
   out << '\n';
   for (const auto& [sum, style, size] : Cell::all()) {
      out << Layout::vectors[sum] << '\t' << Layout::styleName(style) << '\t' << Layout::size(size);
      tsvFigures(out, comparison, comparison.row(sum, style, size),
                 without(comparison, sum, style, size));
   }
   // Fills the three key columns, so that this row has as many fields as the cells' rows.
   out << "all\tgeometric mean\tall";
   tsvFigures(out, comparison, comparison.geometricMean(), without(comparison));
   TsvWriter::context(out, after);
}

void CompareWriter::json(std::ostream& out, const Comparison& comparison,
                         const std::vector<ContextLines::Line>& context,
                         const std::vector<ContextLines::Line>& after) {
   out << "{\n  \"context\": ";
   // JSON has no place under a table, so both lists are joined in a copy and written as one
   // context.
   std::vector<ContextLines::Line> all = context;
   all.insert(all.end(), after.begin(), after.end());
   JsonWriter::context(out, all);
   out << ",\n  \"cells\": [";
   // The separator goes before each object and gains its comma after the first, so no comma
   // follows the last one.
   const char* separator = "\n";
   for (const auto& [sum, style, size] : Cell::all()) {
      out << separator << "    {\"vectors\": " << Layout::vectors[sum]
          << ", \"style\": " << JsonWriter::string(Layout::styleName(style))
          << ", \"size\": " << Layout::size(size);
      jsonFigures(out, comparison, comparison.row(sum, style, size),
                  without(comparison, sum, style, size));
      separator = ",\n";
   }
   // jsonFigures starts with a comma and ends with the closing brace, so the object must be opened
   // here with at least one member.
   out << "\n  ],\n  \"geometric_mean\": {\"cells\": " << comparison.meanCells();
   jsonFigures(out, comparison, comparison.geometricMean(), without(comparison));
   out << "\n}\n";
}

// The negated test also catches NaN, the p of a row that was never tested; `p < 0` would let it
// through as "normal".
std::string CompareWriter::pMethod(const Comparison::Row& row) {
   if (!(row.p >= 0))
      return "NA";
   return row.exact ? "exact" : "normal";
}

// The pointer leads into a comparison that `comparison` holds, so it must not be used after
// `comparison` is gone.
const Comparison::Row* CompareWriter::without(const Comparison& comparison, int sum, int style,
                                              int size) {
   const Comparison* other = comparison.withoutSlowRuns();
   return other ? &other->row(sum, style, size) : nullptr;
}

const Comparison::Row* CompareWriter::without(const Comparison& comparison) {
   const Comparison* other = comparison.withoutSlowRuns();
   return other ? &other->geometricMean() : nullptr;
}

std::string CompareWriter::withoutVerdict(const Comparison::Row* other) {
   return other ? Comparison::name(other->verdict) : "NA";
}

// A count of 0 means that no estimate was made, so it is written as NA and not as a number of
// runs.
std::string CompareWriter::runsToDecide(const Comparison::Row& row) {
   return row.verdict == Comparison::Unsure && row.runsToDecide > 0
              ? std::to_string(row.runsToDecide)
              : "NA";
}

// Writes 17 fields, which with the three keys make the 20 of `columns`; their order here must
// follow that array, as nothing else ties a value to its heading.
void CompareWriter::tsvFigures(std::ostream& out, const Comparison& comparison,
                               const Comparison::Row& row, const Comparison::Row* other) {
   const Precision& precision = comparison.precision();
   out << '\t' << row.baseRuns << '\t' << row.newRuns << '\t' << precision.number(row.baseMedian)
       << '\t' << precision.number(row.newMedian) << '\t' << precision.number(row.ratio) << '\t'
       << precision.number(row.low) << '\t' << precision.number(row.high) << '\t'
       << Format::number(row.p, 4) << '\t' << Comparison::name(row.verdict) << '\t' << pMethod(row)
       << '\t' << precision.number(row.baseNoise, 3) << '\t' << precision.number(row.newNoise, 3)
       << '\t' << RowNote::of(comparison, row) << '\t' << precision.number(row.gateLow) << '\t'
       << precision.number(row.detectablePercent, 3) << '\t' << runsToDecide(row) << '\t'
       << withoutVerdict(other) << '\n';
}

// Where the table has NA for the count of runs or the other verdict, JSON gets a bare null; the
// count itself stays an unquoted number.
void CompareWriter::jsonFigures(std::ostream& out, const Comparison& comparison,
                                const Comparison::Row& row, const Comparison::Row* other) {
   const Precision& precision = comparison.precision();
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
       << ", \"note\": " << JsonWriter::string(RowNote::of(comparison, row))
       << ", \"gate_low\": " << JsonWriter::number(precision, row.gateLow)
       << ", \"detectable_pct\": " << JsonWriter::number(precision, row.detectablePercent)
       << ", \"runs_to_decide\": "
       << (runsToDecide(row) == "NA" ? std::string("null") : runsToDecide(row))
       << ", \"verdict_without_slow_runs\": "
       << (other ? JsonWriter::string(Comparison::name(other->verdict)) : std::string("null"))
       << '}';
}

} // namespace vecsum
