#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "programs/vecsum-report/statistics/Normal.h"

namespace vecsum {

// The Wilcoxon signed-rank test of paired differences: do they lie around 0,
// or tend to one side? T is the sum of the ranks of |d| of the positive
// differences. Differences of exactly 0 (two readings printed alike) tell no
// side and are left out (Wilcoxon's rule); tied |d| share their mid-rank. The
// p-value, two-sided (twice the smaller tail, at most 1), is that of the
// exact permutation distribution of T, every difference's sign flipped either
// way, up to `exactLimit` differences: it depends on the ties, so it is
// counted for every test. Beyond, the normal approximation with the tie
// correction of the variance and a continuity correction of one half.
class SignedRankTest {
public:
   static constexpr std::size_t exactLimit = 200;

   explicit SignedRankTest(const std::vector<double>& differences) {
      std::vector<double> sorted;
      for (const double d : differences)
         if (d != 0)
            sorted.push_back(std::fabs(d));
      if (sorted.empty())
         return;
      std::sort(sorted.begin(), sorted.end());
      std::vector<std::size_t> scores;
      std::size_t observed = 0;
      for (const double d : differences)
         if (d != 0) {
            scores.push_back(score(sorted, std::fabs(d)));
            if (d > 0)
               observed += scores.back();
         }
      statistic = static_cast<double>(observed) / 2;
      exactTest = sorted.size() <= exactLimit;
      probability = exactTest ? exactP(scores, observed) : normalP(sorted, statistic);
   }

   // The sum of the (mid-)ranks of the positive differences.
   double t() const { return statistic; }
   double p() const { return probability; }
   bool exact() const { return exactTest; }

   // The smallest two-sided p-value that n differences can give, none of
   // them 0 or tied: 2 / 2^n.
   static double smallestP(std::size_t n) {
      return std::min(1.0, 2 / std::ldexp(1.0, static_cast<int>(std::min<std::size_t>(n, 1000))));
   }

private:
   // Twice the mid-rank of `size` among the sorted sizes: the ranks first + 1
   // .. last + 1 of a run of equal sizes share (first + last + 2) / 2.
   static std::size_t score(const std::vector<double>& sorted, double size) {
      const std::size_t first = static_cast<std::size_t>(
          std::lower_bound(sorted.begin(), sorted.end(), size) - sorted.begin());
      const std::size_t last = static_cast<std::size_t>(
          std::upper_bound(sorted.begin(), sorted.end(), size) - sorted.begin() - 1);
      return first + last + 2;
   }

   // The two-sided p of the observed sum of doubled positive scores, counted
   // over every sign pattern of the scores.
   static double exactP(const std::vector<std::size_t>& scores, std::size_t observed) {
      std::size_t most = 0;
      for (const std::size_t s : scores)
         most += s;
      // ways[s]: the sign patterns whose positive scores sum to s.
      std::vector<long double> ways(most + 1, 0);
      ways[0] = 1;
      std::size_t reached = 0;
      for (const std::size_t s : scores) {
         reached += s;
         for (std::size_t t = reached; t >= s; --t)
            ways[t] += ways[t - s];
      }
      long double below = 0, above = 0, all = 0;
      for (std::size_t t = 0; t <= most; ++t) {
         all += ways[t];
         if (t <= observed)
            below += ways[t];
         if (t >= observed)
            above += ways[t];
      }
      return static_cast<double>(std::min(1.0L, 2 * std::min(below, above) / all));
   }

   // The two-sided p of T from the normal approximation, with the tie
   // correction of the variance and a continuity correction of one half.
   static double normalP(const std::vector<double>& sorted, double t) {
      const std::size_t n = sorted.size();
      double ties = 0;
      for (std::size_t first = 0; first < n;) {
         std::size_t last = first;
         while (last + 1 < n && sorted[last + 1] == sorted[first])
            ++last;
         const double run = static_cast<double>(last - first + 1);
         ties += run * run * run - run;
         first = last + 1;
      }
      const double count = static_cast<double>(n);
      const double variance = count * (count + 1) * (2 * count + 1) / 24 - ties / 48;
      const double distance = std::fabs(t - count * (count + 1) / 4) - 0.5;
      if (variance > 0 && distance > 0)
         return std::min(1.0, 2 * Normal::upper(distance / std::sqrt(variance)));
      return 1;
   }

   double statistic = 0;
   double probability = 1;
   bool exactTest = false;
};

} // namespace vecsum
