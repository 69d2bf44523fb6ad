#pragma once

#include <string>

#include "programs/vecsum-bench/Benchmark.h"
#include "programs/vecsum-bench/Report.h"

namespace vecsum {
namespace {

// The cells of BenchmarkResults by name and number: the sums, the styles (the
// report's rows) and the sizes (its columns), in the report's order.
class Layout {
public:
   static constexpr int sumCount = 2;
   static constexpr int styleCount = 3;
   static constexpr int sizeCount = Benchmark::sizeCount;

   // How many vectors each sum adds.
   static constexpr int vectors[sumCount] = {2, 10};

   static int size(int index) { return Benchmark::sizes[index]; }

   // The report's row label without the tabs that follow it.
   static std::string styleName(int style) {
      const std::string label = report::styleLabels[style];
      return label.substr(0, label.find('\t'));
   }
};

} // namespace
} // namespace vecsum
