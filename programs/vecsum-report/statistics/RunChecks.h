#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "programs/vecsum-report/statistics/Normal.h"

namespace vecsum {

// Questions about whole runs rather than cells: is one run off in every cell
// at once (a busy moment of the machine, a slower frequency), and do the runs
// drift over the order they were taken in? Both take the logarithms of the
// readings, `logs[run][cell]`, every value finite.
class RunChecks {
public:
   // A run is slow in all cells at once when, in the median cell, it lies
   // this many robust standard deviations (1.4826 times the median absolute
   // deviation of the cell's runs) above the cell's median: under noise alone
   // more than half of the cells would have to stray this far together.
   static constexpr double slowDeviations = 3;
   // The fewest runs in which one can be told apart from the others.
   static constexpr std::size_t fewestRuns = 3;

   struct SlowRun {
      std::size_t run;
      // By how much the run is slower in its median cell, percent.
      double percent;
   };

   static std::vector<SlowRun> slowRuns(const std::vector<std::vector<double>>& logs) {
      std::vector<SlowRun> slow;
      const std::size_t runs = logs.size();
      if (runs < fewestRuns || logs[0].empty())
         return slow;
      const std::size_t cells = logs[0].size();
      std::vector<double> centre(cells), scale(cells);
      for (std::size_t c = 0; c < cells; ++c) {
         std::vector<double> values;
         for (const std::vector<double>& run : logs)
            values.push_back(run[c]);
         centre[c] = median(values);
         for (double& value : values)
            value = std::fabs(value - centre[c]);
         scale[c] = 1.4826 * median(values);
      }
      for (std::size_t r = 0; r < runs; ++r) {
         std::vector<double> z, deviation;
         for (std::size_t c = 0; c < cells; ++c) {
            const double d = logs[r][c] - centre[c];
            deviation.push_back(d);
            z.push_back(scale[c] > 0 ? d / scale[c]
                        : d > 0      ? std::numeric_limits<double>::infinity()
                        : d < 0      ? -std::numeric_limits<double>::infinity()
                                     : 0);
         }
         if (median(z) > slowDeviations)
            slow.push_back({r, 100 * std::expm1(median(deviation))});
      }
      return slow;
   }

   // The Mann–Kendall test of a trend in `values` over their order: S counts
   // the later values above an earlier one less those below it, tau =
   // S / (n(n − 1) / 2); p two-sided, from the exact distribution of S
   // without ties up to `exactLimit` values (the counts of permutations by
   // their inversions), otherwise normal with the tie correction of the
   // variance and a continuity correction of one.
   struct Trend {
      double tau = 0;
      double p = 1;
   };
   static constexpr std::size_t exactLimit = 50;

   static Trend trend(const std::vector<double>& values) {
      Trend result;
      const std::size_t n = values.size();
      if (n < 2)
         return result;
      long long s = 0;
      for (std::size_t i = 0; i < n; ++i)
         for (std::size_t j = i + 1; j < n; ++j)
            s += (values[j] > values[i]) - (values[j] < values[i]);
      const long long pairs = static_cast<long long>(n * (n - 1) / 2);
      result.tau = static_cast<double>(s) / static_cast<double>(pairs);
      std::vector<double> sorted(values);
      std::sort(sorted.begin(), sorted.end());
      const bool tied = std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
      if (!tied && n <= exactLimit) {
         // Concordant pairs C = (S + pairs) / 2 have the distribution of the
         // inversions of a random permutation.
         const std::vector<long double> counts = inversions(n);
         const std::size_t c = static_cast<std::size_t>((s + pairs) / 2);
         long double below = 0, above = 0, all = 0;
         for (std::size_t k = 0; k < counts.size(); ++k) {
            all += counts[k];
            if (k <= c)
               below += counts[k];
            if (k >= c)
               above += counts[k];
         }
         result.p = static_cast<double>(std::min(1.0L, 2 * std::min(below, above) / all));
         return result;
      }
      double variance = static_cast<double>(n) * (n - 1) * (2 * n + 5);
      for (std::size_t first = 0; first < n;) {
         std::size_t last = first;
         while (last + 1 < n && sorted[last + 1] == sorted[first])
            ++last;
         const double t = static_cast<double>(last - first + 1);
         variance -= t * (t - 1) * (2 * t + 5);
         first = last + 1;
      }
      variance /= 18;
      const double distance = std::fabs(static_cast<double>(s)) - 1;
      if (!(variance > 0) || distance <= 0)
         return result;
      result.p = std::min(1.0, 2 * Normal::upper(distance / std::sqrt(variance)));
      return result;
   }

   // How many permutations of n values have each count of inversions, from
   // 0 to n(n − 1) / 2: the j-th value adds from 0 to j − 1 of them.
   static std::vector<long double> inversions(std::size_t n) {
      std::vector<long double> counts{1};
      for (std::size_t j = 2; j <= n; ++j) {
         std::vector<long double> next(counts.size() + j - 1, 0);
         for (std::size_t k = 0; k < counts.size(); ++k)
            for (std::size_t added = 0; added < j; ++added)
               next[k + added] += counts[k];
         counts = next;
      }
      return counts;
   }

   static double median(std::vector<double> values) {
      if (values.empty())
         return std::numeric_limits<double>::quiet_NaN();
      std::sort(values.begin(), values.end());
      const std::size_t n = values.size();
      return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
   }
};

} // namespace vecsum
