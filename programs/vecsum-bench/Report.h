#pragma once

#include <iostream>

// The 72 readings of one benchmark run: totals over all repetitions of each
// measurement, indexed [sum][style][size].
//   sum:   0 = 2 vectors, 1 = 10 vectors
//   style: 0 = "dynamic vectors", 1 = "overloaded ops.", 2 = "pure c"
//   size:  0 to 5 = 10, 100, 510, 515, 2000, 5000 elements
struct BenchmarkResults {
   long double cycles[2][3][6];
   long double cpuTime[2][3][6];
};

namespace report {

inline constexpr const char* sumTitles[2] = {"addition of 2 vectors", "addition of 10 vectors"};
// Each label with the tabs that bring the first cell to column 16.
inline constexpr const char* styleLabels[3] = {"dynamic vectors\t", "overloaded ops.\t",
                                               "pure c\t\t"};
inline constexpr const char* header = "size\t\t10\t100\t510\t515\t2000\t5000";

inline void printTable(std::ostream& out, int sum, const long double (&table)[2][3][6], bool last) {
   out << sumTitles[sum] << std::endl;
   out << header << std::endl;
   for (int style = 0; style < 3; ++style) {
      out << styleLabels[style];
      for (int size = 0; size < 6; ++size) {
         if (size != 0)
            out << '\t';
         out << table[sum][style][size];
      }
      if (style == 2 && !last)
         out << '\n';
      out << std::endl;
   }
}

} // namespace report

// Writes the four tables (cycles, then CPU time; each for 2 and 10 vectors) to
// `out`, every reading at precision 2 in the stream's general notation.
inline void printReport(std::ostream& out, const BenchmarkResults& results) {
   out.precision(2);
   out << "CPU cycles" << std::endl;
   report::printTable(out, 0, results.cycles, false);
   report::printTable(out, 1, results.cycles, false);
   out << "CPU time" << std::endl;
   report::printTable(out, 0, results.cpuTime, false);
   report::printTable(out, 1, results.cpuTime, true);
}

inline void printReport(const BenchmarkResults& results) {
   printReport(std::cout, results);
}
