#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "programs/common/statistics/Normal.h"

namespace vecsum {
namespace {

// Two independent samples compared by ranks: the Mann–Whitney test of
// whether the second tends to lie above or below the first, and the
// Hodges–Lehmann estimate of the shift between them with its distribution-free
// confidence interval.
//
// U counts the pairs (x, y) with y > x, ties counting one half. Without ties
// and with at most `exactLimit` values a side, the p-value comes from the
// exact distribution of U (every arrangement of the n + m values counted);
// otherwise from the normal approximation with the tie correction of the
// variance and a continuity correction of one half. The shift is the median
// of the n·m differences y − x, and the interval runs from the k-th smallest
// to the k-th largest difference, k the largest count with
// P(U < k) <= alpha / 2 (exact distribution where the sizes allow it).
class MannWhitney {
public:
   static constexpr std::size_t exactLimit = 50;

   // `x` the first sample (the base), `y` the second; confidence 1 - alpha.
   MannWhitney(const std::vector<double>& x, const std::vector<double>& y, double alpha)
       : n(x.size())
       , m(y.size()) {
      if (n == 0 || m == 0)
         return;
      std::vector<double> differences;
      differences.reserve(n * m);
      for (const double a : x)
         for (const double b : y) {
            differences.push_back(b - a);
            statistic += b > a ? 1 : b == a ? 0.5 : 0;
         }
      std::sort(differences.begin(), differences.end());
      const std::size_t pairs = differences.size();
      estimate = pairs % 2 == 1 ? differences[pairs / 2]
                                : (differences[pairs / 2 - 1] + differences[pairs / 2]) / 2;

      const std::vector<long double> counts =
          n <= exactLimit && m <= exactLimit ? distribution(n, m) : std::vector<long double>();
      const bool tied = hasTies(x, y);
      exactTest = !counts.empty() && !tied;
      probability = exactTest ? exactP(counts) : normalP(x, y);

      // The interval: the k-th smallest and k-th largest difference.
      std::size_t k = 0;
      if (!counts.empty()) {
         long double below = 0; // P(U <= k - 1)
         const long double total = arrangements(counts);
         while (k < pairs && (below + counts[k]) / total <= alpha / 2)
            below += counts[k++];
      } else {
         const double mean = static_cast<double>(pairs) / 2;
         const double sd = std::sqrt(static_cast<double>(pairs) * (n + m + 1) / 12.0);
         const double bound = std::floor(mean - Normal::quantile(1 - alpha / 2) * sd);
         k = bound > 0 ? static_cast<std::size_t>(bound) : 0;
      }
      if (k >= 1 && k <= pairs) {
         lowBound = differences[k - 1];
         highBound = differences[pairs - k];
      }
      reach = smallestP(n, m) < alpha;
   }

   double u() const { return statistic; }
   // Two-sided: the chance of a U at least as far from n·m / 2 as this one.
   double p() const { return probability; }
   // Whether p() comes from the exact distribution.
   bool exact() const { return exactTest; }
   // The Hodges–Lehmann estimate of y − x.
   double shift() const { return estimate; }
   // The interval of the shift; NaN when the samples are too small for it.
   double low() const { return lowBound; }
   double high() const { return highBound; }
   // Whether samples of these sizes can give a p-value below alpha at all.
   bool reachable() const { return reach; }

   // The smallest two-sided p-value that n and m values can give: both
   // extreme arrangements, 2 / C(n + m, n).
   static double smallestP(std::size_t n, std::size_t m) {
      if (n == 0 || m == 0)
         return 1;
      long double ways = 1;
      for (std::size_t i = 1; i <= n; ++i)
         ways = ways * static_cast<long double>(m + i) / static_cast<long double>(i);
      return static_cast<double>(std::min(1.0L, 2 / ways));
   }

   // The fewest values a side, the same on both, for smallestP() < alpha.
   static std::size_t runsNeeded(double alpha) {
      std::size_t runs = 1;
      while (smallestP(runs, runs) >= alpha && runs < 1000)
         ++runs;
      return runs;
   }

   // The number of arrangements of n first and m second values for each U
   // from 0 to n·m: the largest value is either a first one, adding no pair,
   // or a second one, adding a pair with every first value below it.
   static std::vector<long double> distribution(std::size_t n, std::size_t m) {
      // ways[i][u] for i first values and the second values so far.
      std::vector<std::vector<long double>> ways(n + 1, std::vector<long double>(n * m + 1, 0));
      for (std::size_t i = 0; i <= n; ++i)
         ways[i][0] = 1; // no second value yet
      for (std::size_t j = 1; j <= m; ++j)
         for (std::size_t i = 1; i <= n; ++i) {
            // ways[i] holds j - 1 second values, ways[i - 1] already j.
            std::vector<long double>& current = ways[i];
            const std::vector<long double>& fewer = ways[i - 1];
            for (std::size_t u = n * m + 1; u-- > 0;)
               current[u] = (u >= i ? current[u - i] : 0) + fewer[u];
         }
      return ways[n];
   }

private:
   static long double arrangements(const std::vector<long double>& counts) {
      long double total = 0;
      for (const long double c : counts)
         total += c;
      return total;
   }

   static bool hasTies(std::vector<double> x, const std::vector<double>& y) {
      x.insert(x.end(), y.begin(), y.end());
      std::sort(x.begin(), x.end());
      return std::adjacent_find(x.begin(), x.end()) != x.end();
   }

   double exactP(const std::vector<long double>& counts) const {
      const std::size_t observed = static_cast<std::size_t>(statistic);
      const long double total = arrangements(counts);
      long double atMost = 0, atLeast = 0;
      for (std::size_t u = 0; u < counts.size(); ++u) {
         if (u <= observed)
            atMost += counts[u];
         if (u >= observed)
            atLeast += counts[u];
      }
      return static_cast<double>(std::min(1.0L, 2 * std::min(atMost, atLeast) / total));
   }

   double normalP(const std::vector<double>& x, const std::vector<double>& y) const {
      std::vector<double> all(x);
      all.insert(all.end(), y.begin(), y.end());
      std::sort(all.begin(), all.end());
      double ties = 0;
      for (std::size_t first = 0; first < all.size();) {
         std::size_t last = first;
         while (last + 1 < all.size() && all[last + 1] == all[first])
            ++last;
         const double t = static_cast<double>(last - first + 1);
         ties += t * t * t - t;
         first = last + 1;
      }
      const double total = static_cast<double>(n + m);
      const double variance =
          static_cast<double>(n * m) / 12 * ((total + 1) - ties / (total * (total - 1)));
      if (!(variance > 0))
         return 1;
      const double distance = std::fabs(statistic - static_cast<double>(n * m) / 2) - 0.5;
      if (distance <= 0)
         return 1;
      return std::min(1.0, 2 * Normal::upper(distance / std::sqrt(variance)));
   }

   std::size_t n, m;
   double statistic = 0;
   double probability = 1;
   bool exactTest = false;
   double estimate = std::numeric_limits<double>::quiet_NaN();
   double lowBound = std::numeric_limits<double>::quiet_NaN();
   double highBound = std::numeric_limits<double>::quiet_NaN();
   bool reach = false;
};

} // namespace
} // namespace vecsum
