#pragma once

#include <iostream>

#include "programs/common/Layout.h"

namespace report {

inline void printTable(std::ostream& out, int sum, const BenchmarkResults::Table& table,
                       bool last) {
   out << sumTitles[sum] << std::endl;
   out << header << std::endl;
   for (int style = 0; style < vecsum::Layout::styleCount; ++style) {
      out << styleLabels[style];
      for (int size = 0; size < vecsum::Layout::sizeCount; ++size) {
         if (size != 0)
            out << '\t';
         out << table[sum][style][size];
      }
      if (style == vecsum::Layout::styleCount - 1 && !last)
         out << '\n';
      out << std::endl;
   }
}

} // namespace report

// Writes the four tables (cycles, then CPU time; each for 2 and 10 vectors) to
// `out`, every reading at precision 2 in the stream's general notation.
inline void printReport(std::ostream& out, const BenchmarkResults& results) {
   out.precision(2);
   for (const report::Section& section : report::sections) {
      out << section.title << std::endl;
      for (int sum = 0; sum < vecsum::Layout::sumCount; ++sum)
         report::printTable(out, sum, results.*section.table,
                            &section == &report::sections[1] &&
                                sum == vecsum::Layout::sumCount - 1);
   }
}

inline void printReport(const BenchmarkResults& results) {
   printReport(std::cout, results);
}
