#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "programs/common/Layout.h"
#include "programs/vecsum-report/compare/Comparison.h"
#include "programs/vecsum-report/input/Readings.h"

namespace vecsum {
namespace {

// Synthetic comparisons run through the comparison of vecsum-report compare
// in-process: 36 cells of independent log-normal noise, no change or a known
// one, many times over. How often the gate fires where nothing changed (its
// false alarms, over all cells), how often it finds a real slowdown (its
// power), and how often the intervals hold the true ratio (their coverage).
class GateSimulation {
public:
   struct Scenario {
      double sigma = 0.03;   // noise of a reading: exp(sigma · z), z standard normal
      int runs = 10;         // runs a side
      double factor = 1;     // NEW's readings times this in the cells slowed
      bool allCells = false; // every cell slowed, or only vectors 2, pure c, size 515
      double failSlower = 0; // the gate's limit, percent
      double alpha = 0.05;
   };

   struct Rates {
      int trials = 0;
      int fired = 0;      // exit status 3
      int unjudged = 0;   // exit status 4
      long intervals = 0; // the cells' intervals at confidence 1 - alpha
      long covered = 0;   // ... that hold the true ratio
      double firedRate() const { return trials ? static_cast<double>(fired) / trials : NAN; }
      double unjudgedRate() const { return trials ? static_cast<double>(unjudged) / trials : NAN; }
      double coverage() const {
         return intervals ? static_cast<double>(covered) / static_cast<double>(intervals) : NAN;
      }
   };

   explicit GateSimulation(std::uint64_t seed)
       : random(seed) {}

   Rates run(const Scenario& scenario, int trials) {
      Rates rates;
      for (int trial = 0; trial < trials; ++trial) {
         const std::vector<Readings> base = runs(scenario, false);
         const std::vector<Readings> fresh = runs(scenario, true);
         const Comparison comparison(base, fresh, {2, scenario.alpha, false});
         const int status = comparison.gate(scenario.failSlower).status;
         ++rates.trials;
         rates.fired += status == 3;
         rates.unjudged += status == 4;
         for (int sum = 0; sum < Layout::sumCount; ++sum)
            for (int style = 0; style < Layout::styleCount; ++style)
               for (int size = 0; size < Layout::sizeCount; ++size) {
                  const Comparison::Row& row = comparison.row(sum, style, size);
                  if (!std::isfinite(row.low) || !std::isfinite(row.high))
                     continue;
                  const double truth = slowed(scenario, sum, style, size) ? scenario.factor : 1;
                  ++rates.intervals;
                  rates.covered += row.low <= truth && truth <= row.high;
               }
      }
      return rates;
   }

private:
   static bool slowed(const Scenario& scenario, int sum, int style, int size) {
      return scenario.factor != 1 &&
             (scenario.allCells || (sum == 0 && style == PureC && size == 3));
   }

   // One side's runs: whole cycles, as a counter gives them, of 1000
   // repetitions of cells of 1 to 30 cycles per element.
   std::vector<Readings> runs(const Scenario& scenario, bool isNew) {
      std::vector<Readings> result;
      for (int run = 0; run < scenario.runs; ++run) {
         Readings readings;
         readings.repetitions = 1000;
         for (int sum = 0; sum < Layout::sumCount; ++sum)
            for (int style = 0; style < Layout::styleCount; ++style)
               for (int size = 0; size < Layout::sizeCount; ++size) {
                  const long double elements = 1000.0L * Layout::size(size);
                  const long double perElement = (style + 1) * (sum == 0 ? 1 : 10);
                  const double change =
                      isNew && slowed(scenario, sum, style, size) ? scenario.factor : 1;
                  readings.results.cycles[sum][style][size] = std::round(
                      perElement * elements * std::exp(scenario.sigma * normal()) * change);
                  readings.results.cpuTime[sum][style][size] = elements * perElement / 3e9L;
               }
         result.push_back(readings);
      }
      return result;
   }

   // Box–Muller from the generator's raw bits: the same numbers with every
   // standard library.
   double normal() {
      const double u = (static_cast<double>(random() >> 11) + 0.5) / 9007199254740992.0;
      const double v = (static_cast<double>(random() >> 11) + 0.5) / 9007199254740992.0;
      return std::sqrt(-2 * std::log(u)) * std::cos(6.283185307179586 * v);
   }

   std::mt19937_64 random;
};

} // namespace
} // namespace vecsum
