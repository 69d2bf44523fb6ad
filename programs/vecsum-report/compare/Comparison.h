#pragma once

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "programs/common/Layout.h"
#include "programs/common/statistics/MannWhitney.h"
#include "programs/common/statistics/Statistics.h"
#include "programs/vecsum-report/input/Readings.h"

namespace vecsum {
namespace {

// Two sets of runs, BASE and NEW, compared cell by cell: is NEW slower or
// faster, by how much, and can the difference be told from the noise?
//
// Every run of a side is one independent value of a cell: its cycles per
// element. The ratio NEW / BASE is exp of the Hodges–Lehmann shift of the
// logarithms (the median of all pairwise differences), the interval exp of
// its Mann–Whitney interval at confidence 1 - alpha, and p the two-sided
// Mann–Whitney p-value of the same logarithms. None of them assumes a shape of
// the noise, which on a shared machine is skewed and has outliers.
//
// The geometric mean row: the same estimate, interval and test on one score
// per run, the geometric mean of the run's 36 cycles per element, so that
// the ratio (close to the geometric mean of the 36 cells' ratios) always lies
// within its interval.
class Comparison {
public:
   enum Verdict { Slower, Faster, Same, Unsure };

   struct Settings {
      // The noise threshold: differences within it are `same`.
      double thresholdPercent = 2;
      double alpha = 0.05;
   };

   struct Row {
      std::size_t baseRuns = 0, newRuns = 0;
      // Median cycles per element of each side; for the geometric mean row
      // the median over the runs of their geometric mean over the cells.
      double baseMedian = NAN, newMedian = NAN;
      double ratio = NAN, low = NAN, high = NAN;
      double p = NAN;
      bool exact = false;
      Verdict verdict = Unsure;
      // Median absolute deviation of each side, percent of its median.
      double baseNoise = NAN, newNoise = NAN;
      // Why the verdict is `unsure`; empty otherwise.
      std::string note;
   };

   Comparison(const std::vector<Readings>& base, const std::vector<Readings>& fresh,
              const Settings& settings)
       : settings(settings) {
      std::vector<double> baseScores(base.size(), 0), newScores(fresh.size(), 0);
      for (int sum = 0; sum < Layout::sumCount; ++sum)
         for (int style = 0; style < Layout::styleCount; ++style)
            for (int size = 0; size < Layout::sizeCount; ++size) {
               const std::vector<double> x = logs(base, sum, style, size);
               const std::vector<double> y = logs(fresh, sum, style, size);
               Row& row = rows[sum][style][size];
               row = compare(x, y);
               const Statistics baseCycles = perElement(base, sum, style, size);
               const Statistics newCycles = perElement(fresh, sum, style, size);
               row.baseMedian = static_cast<double>(baseCycles.median());
               row.newMedian = static_cast<double>(newCycles.median());
               row.baseNoise = static_cast<double>(baseCycles.deviationPercent());
               row.newNoise = static_cast<double>(newCycles.deviationPercent());
               for (std::size_t r = 0; r < x.size(); ++r)
                  baseScores[r] += x[r] / cellCount;
               for (std::size_t r = 0; r < y.size(); ++r)
                  newScores[r] += y[r] / cellCount;
            }
      overall = compare(baseScores, newScores);
      overall.baseMedian = median(baseScores);
      overall.newMedian = median(newScores);
      overall.baseNoise = spread(baseScores);
      overall.newNoise = spread(newScores);
   }

   static constexpr int cellCount = Layout::sumCount * Layout::styleCount * Layout::sizeCount;

   const Row& row(int sum, int style, int size) const { return rows[sum][style][size]; }
   const Row& geometricMean() const { return overall; }

   static const char* name(Verdict verdict) {
      static const char* const names[] = {"slower", "faster", "same", "unsure"};
      return names[verdict];
   }

   // The fewest runs a side for a verdict at this alpha.
   std::size_t runsNeeded() const { return MannWhitney::runsNeeded(settings.alpha); }

   // Whether some cell is `slower` with a ratio above 1 + percent / 100.
   bool slowerThan(double percent) const {
      for (int sum = 0; sum < Layout::sumCount; ++sum)
         for (int style = 0; style < Layout::styleCount; ++style)
            for (int size = 0; size < Layout::sizeCount; ++size) {
               const Row& r = rows[sum][style][size];
               if (r.verdict == Slower && r.ratio > 1 + percent / 100)
                  return true;
            }
      return false;
   }

private:
   // The logarithms of cycles per element of one cell, run by run; NaN for a
   // reading that has none (zero cycles).
   static std::vector<double> logs(const std::vector<Readings>& runs, int sum, int style,
                                   int size) {
      std::vector<double> values;
      for (const Readings& run : runs) {
         const long double elements =
             static_cast<long double>(run.repetitions) * Layout::size(size);
         const long double cycles = run.results.cycles[sum][style][size] / elements;
         values.push_back(cycles > 0 ? static_cast<double>(std::log(cycles)) : NAN);
      }
      return values;
   }

   static Statistics perElement(const std::vector<Readings>& runs, int sum, int style, int size) {
      std::vector<long double> values;
      for (const Readings& run : runs)
         values.push_back(run.results.cycles[sum][style][size] /
                          (static_cast<long double>(run.repetitions) * Layout::size(size)));
      return Statistics(values);
   }

   static double median(const std::vector<double>& logs) {
      std::vector<long double> values;
      for (const double value : logs)
         values.push_back(std::exp(static_cast<long double>(value)));
      return static_cast<double>(Statistics(values).median());
   }

   static double spread(const std::vector<double>& logs) {
      std::vector<long double> values;
      for (const double value : logs)
         values.push_back(std::exp(static_cast<long double>(value)));
      return static_cast<double>(Statistics(values).deviationPercent());
   }

   Row compare(const std::vector<double>& x, const std::vector<double>& y) const {
      Row row;
      row.baseRuns = x.size();
      row.newRuns = y.size();
      for (const std::vector<double>* side : {&x, &y})
         for (const double value : *side)
            if (!std::isfinite(value)) {
               row.note = "a reading of no cycles";
               return row;
            }
      const MannWhitney test(x, y, settings.alpha);
      row.ratio = std::exp(test.shift());
      row.low = std::exp(test.low());
      row.high = std::exp(test.high());
      row.p = test.p();
      row.exact = test.exact();
      const double threshold = settings.thresholdPercent / 100;
      if (!test.reachable() || !std::isfinite(row.low)) {
         row.verdict = Unsure;
         row.note = "needs at least " + std::to_string(runsNeeded()) + " runs a side";
      } else if (row.p < settings.alpha && row.low > 1 + threshold) {
         row.verdict = Slower;
      } else if (row.p < settings.alpha && row.high < 1 - threshold) {
         row.verdict = Faster;
      } else {
         row.verdict = Same;
      }
      return row;
   }

   Settings settings;
   Row rows[Layout::sumCount][Layout::styleCount][Layout::sizeCount];
   Row overall;
};

} // namespace
} // namespace vecsum
