#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "programs/common/Layout.h"
#include "programs/vecsum-report/input/Readings.h"
#include "tests/programs/vecsum-report/Samples.h"

// Synthetic runs with noise of a known size: every cell's cycles per element
// is a fixed value (Samples::perElement of 1 cycle) times exp(sigma · z), z
// standard normal, rounded to whole cycles, drawn from a seeded generator so
// that every test sees the very same readings on every machine.
class Draws {
public:
   explicit Draws(std::uint64_t seed)
       : random(seed) {}

   // `runs` runs of `repetitions` repetitions; the cell (sum, style, size) of
   // `slowCell` is `factor` times slower in each of them (all cells when
   // `allCells`).
   std::vector<vecsum::Readings> runs(int runs, double sigma, int slowSum = -1, int slowStyle = -1,
                                      int slowSize = -1, double factor = 1, bool allCells = false,
                                      long repetitions = 1000) {
      std::vector<vecsum::Readings> result;
      for (int run = 0; run < runs; ++run) {
         vecsum::Readings readings = Samples::perElement(repetitions, 1, 1);
         for (int sum = 0; sum < vecsum::Layout::sumCount; ++sum)
            for (int style = 0; style < vecsum::Layout::styleCount; ++style)
               for (int size = 0; size < vecsum::Layout::sizeCount; ++size) {
                  const bool slow =
                      allCells || (sum == slowSum && style == slowStyle && size == slowSize);
                  const long double scale =
                      std::exp(static_cast<long double>(sigma * normal())) * (slow ? factor : 1);
                  // Whole cycles, as a counter gives them.
                  long double& cycles = readings.results.cycles[sum][style][size];
                  cycles = std::round(cycles * scale);
               }
         result.push_back(readings);
      }
      return result;
   }

   // A standard normal draw: Box–Muller from the generator's raw bits, the
   // same numbers with every standard library.
   double normal() {
      const double u = (static_cast<double>(random() >> 11) + 0.5) / 9007199254740992.0;
      const double v = (static_cast<double>(random() >> 11) + 0.5) / 9007199254740992.0;
      return std::sqrt(-2 * std::log(u)) * std::cos(6.283185307179586 * v);
   }

private:
   std::mt19937_64 random;
};
