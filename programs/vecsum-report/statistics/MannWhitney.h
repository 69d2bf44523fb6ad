#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "programs/vecsum-report/statistics/Normal.h"

namespace vecsum {

// Two independent samples compared by ranks: the Mann–Whitney test of
// whether the second tends to lie above or below the first, and the
// Hodges–Lehmann estimate of the shift between them with its distribution-free
// confidence interval.
//
// U counts the pairs (x, y) with y > x, ties counting one half. Whether the
// p-value comes from the exact distribution of U depends on what counting it
// costs, which grows with the number of pairs n·m, not with either side
// alone: without ties the distribution of U depends only on n and m and is
// counted once for up to `exactPairs` pairs; with ties it depends on the tied
// values too (the permutation distribution of the mid-ranks, counted anew for
// every test) and is counted for up to `exactTiedPairs` pairs. Beyond, the
// normal approximation with the tie correction of the variance and a
// continuity correction of one half.
//
// The shift is the median of the n·m differences y − x. The two-sided
// interval runs from the k-th smallest to the k-th largest difference, k the
// largest count with P(U < k) <= alpha / 2; a one-sided lower bound at level
// L is the k-th smallest difference with P(U < k) <= L. Both come from the
// distribution of U without ties (the shifted samples that the interval
// inverts have none), exact up to `exactPairs` pairs.
//
// Levels are compared as given: a tail of exactly alpha / 2, or a p-value of
// exactly alpha, counts as reaching the level (a tail of counts is matched
// to a level given in decimal up to the rounding of that decimal).
class MannWhitney {
public:
   static constexpr std::size_t exactPairs = 2500;
   static constexpr std::size_t exactTiedPairs = 400;

   // `x` the first sample (the base), `y` the second; confidence 1 - alpha
   // for the two-sided interval, and a one-sided lower bound at level
   // `lowerLevel` (none when 0).
   MannWhitney(const std::vector<double>& x, const std::vector<double>& y, double alpha,
               double lowerLevel = 0)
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

      const bool tied = hasTies(x, y);
      if (!tied && pairs <= exactPairs) {
         exactTest = true;
         const std::vector<long double>& counts = distribution(n, m);
         probability = tails(counts, static_cast<std::size_t>(2 * statistic), 2);
      } else if (tied && pairs <= exactTiedPairs) {
         exactTest = true;
         probability = tiedP(x, y);
      } else {
         probability = normalP(x, y);
      }

      const std::size_t k = order(alpha / 2);
      if (k >= 1 && k <= pairs) {
         lowBound = differences[k - 1];
         highBound = differences[pairs - k];
      }
      if (lowerLevel > 0) {
         const std::size_t j = order(lowerLevel);
         if (j >= 1 && j <= pairs)
            lowerBound = differences[j - 1];
      }
      reach = atMost(smallestP(n, m), alpha);
   }

   double u() const { return statistic; }
   // Two-sided: twice the smaller tail of U at the observed value, at most 1.
   double p() const { return probability; }
   // Whether p() comes from an exact distribution (with or without ties).
   bool exact() const { return exactTest; }
   // The Hodges–Lehmann estimate of y − x.
   double shift() const { return estimate; }
   // The interval of the shift; NaN when the samples are too small for it.
   double low() const { return lowBound; }
   double high() const { return highBound; }
   // The one-sided lower bound at `lowerLevel`; NaN when the samples are too
   // small for it or none was asked for.
   double lower() const { return lowerBound; }
   // Whether samples of these sizes can give a p-value of alpha or below.
   bool reachable() const { return reach; }

   // Whether the probability `p` lies at or below `level`, `level` read as
   // the decimal it was given in: a relative allowance far below any
   // difference that two counts of arrangements make.
   static bool atMost(long double p, double level) {
      return p <= static_cast<long double>(level) * (1 + 1e-12L);
   }

   // The number of arrangements of n first and m second values: C(n + m, n).
   static long double arrangements(std::size_t n, std::size_t m) {
      long double ways = 1;
      for (std::size_t i = 1; i <= n; ++i)
         ways = ways * static_cast<long double>(m + i) / static_cast<long double>(i);
      return ways;
   }

   // The smallest two-sided p-value that n and m values can give: both
   // extreme arrangements, 2 / C(n + m, n).
   static double smallestP(std::size_t n, std::size_t m) {
      if (n == 0 || m == 0)
         return 1;
      return static_cast<double>(std::min(1.0L, 2 / arrangements(n, m)));
   }

   // The fewest values a side, the same on both, for smallestP() <= alpha.
   static std::size_t runsNeeded(double alpha) { return runsFor(alpha / 2); }

   // The fewest values a side, the same on both, for a one-sided bound at
   // `level`: 1 / C(2r, r) <= level.
   static std::size_t runsFor(double level) {
      std::size_t runs = 1;
      while (!atMost(1 / arrangements(runs, runs), level) && runs < 1000)
         ++runs;
      return runs;
   }

   // The number of arrangements of n first and m second values for each U
   // from 0 to n·m: the largest value is either a first one, adding no pair,
   // or a second one, adding a pair with every first value below it. Counted
   // once for each pair of sizes.
   static const std::vector<long double>& distribution(std::size_t n, std::size_t m) {
      static std::map<std::pair<std::size_t, std::size_t>, std::vector<long double>> counted;
      const auto found = counted.find({n, m});
      if (found != counted.end())
         return found->second;
      // ways[i][u] for i first values and the second values so far.
      std::vector<std::vector<long double>> ways(n + 1, std::vector<long double>(n * m + 1, 0));
      for (std::size_t i = 0; i <= n; ++i)
         ways[i][0] = 1; // no second value yet
      for (std::size_t j = 1; j <= m; ++j)
         for (std::size_t i = 1; i <= n; ++i) {
            // ways[i] holds j - 1 second values, ways[i - 1] already j.
            std::vector<long double>& current = ways[i];
            const std::vector<long double>& fewer = ways[i - 1];
            for (std::size_t u = i * j + 1; u-- > 0;)
               current[u] = (u >= i ? current[u - i] : 0) + fewer[u];
         }
      return counted.emplace(std::make_pair(n, m), std::move(ways[n])).first->second;
   }

   // The permutation distribution of 2·U of the values `y` among `x` and
   // `y`, ties given their mid-ranks: how many of the C(n + m, n) ways of
   // choosing which values are the second ones give each 2·U from 0 to
   // 2·n·m. Counted over the choices of the smaller side.
   static std::vector<long double> tiedDistribution(const std::vector<double>& x,
                                                    const std::vector<double>& y) {
      if (y.size() <= x.size())
         return chosenDistribution(x, y);
      // 2·U of y is 2·n·m less 2·U of x.
      std::vector<long double> counts = chosenDistribution(y, x);
      std::reverse(counts.begin(), counts.end());
      return counts;
   }

private:
   // The counts of 2·U of `chosen` among `others` and `chosen`.
   static std::vector<long double> chosenDistribution(const std::vector<double>& others,
                                                      const std::vector<double>& chosen) {
      std::vector<double> all(others);
      all.insert(all.end(), chosen.begin(), chosen.end());
      std::sort(all.begin(), all.end());
      // Twice the mid-rank of each value: the ranks first + 1 .. last + 1 of
      // a run of equal values share (first + last + 2) / 2.
      std::vector<std::size_t> scores;
      for (std::size_t first = 0; first < all.size();) {
         std::size_t last = first;
         while (last + 1 < all.size() && all[last + 1] == all[first])
            ++last;
         for (std::size_t i = first; i <= last; ++i)
            scores.push_back(first + last + 2);
         first = last + 1;
      }
      // ways[j][s]: j values chosen, s the sum of their scores.
      const std::size_t k = chosen.size();
      std::size_t most = 0;
      for (std::size_t i = 0; i < k; ++i)
         most += scores[scores.size() - 1 - i];
      std::vector<std::vector<long double>> ways(k + 1, std::vector<long double>(most + 1, 0));
      ways[0][0] = 1;
      std::size_t seen = 0;
      for (const std::size_t score : scores) {
         ++seen;
         for (std::size_t j = std::min(seen, k); j >= 1; --j)
            for (std::size_t s = most; s >= score; --s)
               ways[j][s] += ways[j - 1][s - score];
      }
      // 2·U = 2·R − k(k + 1), R the sum of the ranks of the chosen values.
      const std::size_t offset = k * (k + 1);
      const std::size_t top = 2 * others.size() * k;
      std::vector<long double> counts(top + 1, 0);
      for (std::size_t s = offset; s <= most && s - offset <= top; ++s)
         counts[s - offset] = ways[k][s];
      return counts;
   }

   static long double total(const std::vector<long double>& counts) {
      long double sum = 0;
      for (const long double c : counts)
         sum += c;
      return sum;
   }

   // Twice the smaller tail at `observed` of the distribution `counts` whose
   // entries stand `step` apart in `observed`'s unit (2 for counts of U read
   // with 2·U, 1 for counts of 2·U), at most 1.
   static double tails(const std::vector<long double>& counts, std::size_t observed,
                       std::size_t step) {
      long double atMostObserved = 0, atLeastObserved = 0;
      for (std::size_t i = 0; i < counts.size(); ++i) {
         const std::size_t value = i * step;
         if (value <= observed)
            atMostObserved += counts[i];
         if (value >= observed)
            atLeastObserved += counts[i];
      }
      return static_cast<double>(
          std::min(1.0L, 2 * std::min(atMostObserved, atLeastObserved) / total(counts)));
   }

   double tiedP(const std::vector<double>& x, const std::vector<double>& y) const {
      return tails(tiedDistribution(x, y), static_cast<std::size_t>(2 * statistic), 1);
   }

   // The largest k with P(U < k) <= level, U without ties.
   std::size_t order(double level) const {
      const std::size_t pairs = n * m;
      std::size_t k = 0;
      if (pairs <= exactPairs) {
         const std::vector<long double>& counts = distribution(n, m);
         const long double all = total(counts);
         long double below = 0; // P(U <= k - 1) · all
         while (k < pairs && atMost((below + counts[k]) / all, level))
            below += counts[k++];
      } else {
         const double mean = static_cast<double>(pairs) / 2;
         const double sd = std::sqrt(static_cast<double>(pairs) * (n + m + 1) / 12.0);
         const double bound = std::floor(mean - Normal::quantile(1 - level) * sd);
         k = bound > 0 ? static_cast<std::size_t>(bound) : 0;
      }
      return k;
   }

   static bool hasTies(std::vector<double> x, const std::vector<double>& y) {
      x.insert(x.end(), y.begin(), y.end());
      std::sort(x.begin(), x.end());
      return std::adjacent_find(x.begin(), x.end()) != x.end();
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
      const double count = static_cast<double>(n + m);
      const double variance =
          static_cast<double>(n * m) / 12 * ((count + 1) - ties / (count * (count - 1)));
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
   double lowerBound = std::numeric_limits<double>::quiet_NaN();
   bool reach = false;
};

} // namespace vecsum
