#pragma once

#include <string>

// What every program and tool of vecsum agrees on: the 36 cells of a run
// (two sums, three styles, six sizes), their names and titles in the order of
// vecsum-bench's report, and the record of one run's readings. Nothing here
// depends on the library: the tools that only read reports include this alone.

namespace report {

inline constexpr const char* sumTitles[2] = {"addition of 2 vectors", "addition of 10 vectors"};
// Each label with the tabs that bring the first cell to column 16.
inline constexpr const char* styleLabels[3] = {"dynamic vectors\t", "overloaded ops.\t",
                                               "pure c\t\t"};
inline constexpr const char* header = "size\t\t10\t100\t510\t515\t2000\t5000";

} // namespace report

namespace vecsum {

// Indices into BenchmarkResults, in the order of the report's tables and rows.
enum Sum { TwoVectors = 0, TenVectors = 1 };
enum Style { DynamicVectors = 0, OverloadedOps = 1, PureC = 2 };

// The cells of BenchmarkResults by name and number: the sums, the styles (the
// report's rows) and the sizes (its columns), in the report's order.
class Layout {
public:
   static constexpr int sumCount = 2;
   static constexpr int styleCount = 3;
   static constexpr int sizeCount = 6;
   static constexpr int sizes[sizeCount] = {10, 100, 510, 515, 2000, 5000};
   // Repetitions of one measurement in vecsum-bench.
   static constexpr long defaultRepetitions = 1000000;

   // How many vectors each sum adds.
   static constexpr int vectors[sumCount] = {2, 10};

   static int size(int index) { return sizes[index]; }

   // The report's row label without the tabs that follow it.
   static std::string styleName(int style) {
      const std::string label = report::styleLabels[style];
      return label.substr(0, label.find('\t'));
   }
};

} // namespace vecsum

// The 72 readings of one benchmark run: totals over all repetitions of each
// measurement, indexed [sum][style][size].
//   sum:   0 = 2 vectors, 1 = 10 vectors
//   style: 0 = "dynamic vectors", 1 = "overloaded ops.", 2 = "pure c"
//   size:  0 to 5 = 10, 100, 510, 515, 2000, 5000 elements
struct BenchmarkResults {
   using Table =
       long double[vecsum::Layout::sumCount][vecsum::Layout::styleCount][vecsum::Layout::sizeCount];
   Table cycles;
   Table cpuTime;
};

namespace report {

// The two halves of a report of vecsum-bench, in its order: a title line,
// then one table per sum. Its writer and its reader both follow these.
struct Section {
   const char* title;
   BenchmarkResults::Table BenchmarkResults::*table;
};
inline constexpr Section sections[] = {{"CPU cycles", &BenchmarkResults::cycles},
                                       {"CPU time", &BenchmarkResults::cpuTime}};

} // namespace report
