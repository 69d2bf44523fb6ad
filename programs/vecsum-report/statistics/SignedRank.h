#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "programs/vecsum-report/statistics/Normal.h"

namespace vecsum {

// The centre of one sample of differences (paired readings: two styles in the
// same run): the Hodges–Lehmann estimate, the median of the n(n + 1) / 2
// Walsh averages (d_i + d_j) / 2 with i <= j, and its distribution-free
// interval from the Wilcoxon signed-rank statistic: from the k-th smallest to
// the k-th largest Walsh average, k the largest count with P(T < k) <=
// alpha / 2 under the exact distribution of T (up to `exactLimit` values; the
// normal approximation beyond).
class SignedRank {
public:
   static constexpr std::size_t exactLimit = 200;

   // Beyond this many differences the n(n + 1) / 2 Walsh averages take too
   // much memory; the centre is then their median and the interval the
   // sign-test interval of order statistics (normal approximation of the
   // binomial), equally free of assumptions about the noise.
   static constexpr std::size_t walshLimit = 2000;

   SignedRank(std::vector<double> differences, double alpha)
       : n(differences.size()) {
      if (n == 0)
         return;
      if (n > walshLimit) {
         std::sort(differences.begin(), differences.end());
         centre =
             n % 2 == 1 ? differences[n / 2] : (differences[n / 2 - 1] + differences[n / 2]) / 2;
         const double bound =
             std::floor(static_cast<double>(n) / 2 -
                        Normal::quantile(1 - alpha / 2) * std::sqrt(static_cast<double>(n)) / 2);
         if (bound >= 1) {
            const std::size_t k = static_cast<std::size_t>(bound);
            lowBound = differences[k - 1];
            highBound = differences[n - k];
         }
         return;
      }
      std::vector<double> walsh;
      walsh.reserve(n * (n + 1) / 2);
      for (std::size_t i = 0; i < n; ++i)
         for (std::size_t j = i; j < n; ++j)
            walsh.push_back((differences[i] + differences[j]) / 2);
      std::sort(walsh.begin(), walsh.end());
      const std::size_t count = walsh.size();
      centre = count % 2 == 1 ? walsh[count / 2] : (walsh[count / 2 - 1] + walsh[count / 2]) / 2;

      std::size_t k = 0;
      if (n <= exactLimit) {
         const std::vector<long double> counts = distribution(n);
         const long double total = std::ldexp(1.0L, static_cast<int>(n));
         long double below = 0;
         while (k < count && (below + counts[k]) / total <= alpha / 2)
            below += counts[k++];
      } else {
         const double mean = static_cast<double>(count) / 2;
         const double sd = std::sqrt(static_cast<double>(n) * (n + 1) * (2 * n + 1) / 24);
         const double bound = std::floor(mean - Normal::quantile(1 - alpha / 2) * sd);
         k = bound > 0 ? static_cast<std::size_t>(bound) : 0;
      }
      if (k >= 1 && k <= count) {
         lowBound = walsh[k - 1];
         highBound = walsh[count - k];
      }
   }

   double estimate() const { return centre; }
   // NaN when there are too few differences for an interval at this level.
   double low() const { return lowBound; }
   double high() const { return highBound; }

   // The fewest differences that give an interval at confidence 1 - alpha:
   // the widest one, from the smallest to the largest, holds with 1 - 2 / 2^n.
   static std::size_t needed(double alpha) {
      std::size_t count = 1;
      while (2 / std::ldexp(1.0, static_cast<int>(count)) > alpha && count < 60)
         ++count;
      return count;
   }

   // How many of the 2^n sign patterns of the ranks 1..n give each sum T of
   // the positive ranks, from 0 to n(n + 1) / 2.
   static std::vector<long double> distribution(std::size_t n) {
      const std::size_t most = n * (n + 1) / 2;
      std::vector<long double> ways(most + 1, 0);
      ways[0] = 1;
      for (std::size_t rank = 1; rank <= n; ++rank)
         for (std::size_t t = most; t >= rank; --t)
            ways[t] += ways[t - rank];
      return ways;
   }

private:
   std::size_t n;
   double centre = std::numeric_limits<double>::quiet_NaN();
   double lowBound = std::numeric_limits<double>::quiet_NaN();
   double highBound = std::numeric_limits<double>::quiet_NaN();
};

} // namespace vecsum
