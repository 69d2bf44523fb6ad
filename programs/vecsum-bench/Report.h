#pragma once

#include <iostream>

#include "programs/common/Layout.h"

namespace report {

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
