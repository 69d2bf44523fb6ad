#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "programs/vecsum-report/statistics/Resolution.h"

namespace vecsum {

// The distribution-free interval of a shift where every value is known only
// to an interval of its own (readings of few digits, see Resolution).
//
// The rank intervals are order statistics: of the n·m differences y − x
// (two samples) or of the n(n + 1)/2 Walsh averages of n paired differences.
// Where each true difference lies between a lowest and a highest one that
// the printed figures allow, the k-th smallest true difference lies at or
// above the k-th smallest of the lowest ones, and the k-th largest at or
// below the k-th largest of the highest ones. So the interval from those two
// holds the true shift whenever the interval of the true values would: at
// least as often as the level promises, ties or no ties. Of exact values it
// is the usual interval.
class BoundedShift {
public:
   using Bounds = Resolution::Bounds;

   struct Interval {
      double low = NAN, high = NAN;
      double lower = NAN; // the one-sided lower bound
   };

   // Two independent samples: `k` the order of the two-sided interval and
   // `j` that of the one-sided lower bound (0: none), as MannWhitney::order
   // gives them for n and m values.
   static Interval unpaired(const std::vector<Bounds>& x, const std::vector<Bounds>& y,
                            std::size_t k, std::size_t j) {
      std::vector<double> lowest, highest;
      for (const Bounds& a : x)
         for (const Bounds& b : y) {
            lowest.push_back(b.low - a.high);
            highest.push_back(b.high - a.low);
         }
      return interval(lowest, highest, k, j);
   }

   // Paired differences, each between its `Bounds`: the Walsh averages of
   // their lowest and of their highest values, `k` and `j` as
   // SignedRank::order gives them for n differences.
   static Interval paired(const std::vector<Bounds>& d, std::size_t k, std::size_t j) {
      std::vector<double> lowest, highest;
      for (std::size_t a = 0; a < d.size(); ++a)
         for (std::size_t b = a; b < d.size(); ++b) {
            lowest.push_back((d[a].low + d[b].low) / 2);
            highest.push_back((d[a].high + d[b].high) / 2);
         }
      return interval(lowest, highest, k, j);
   }

   // The bounds of y − x for values between the bounds of each.
   static Bounds difference(const Bounds& x, const Bounds& y) {
      return {y.low - x.high, y.high - x.low};
   }

private:
   static Interval interval(std::vector<double>& lowest, std::vector<double>& highest,
                            std::size_t k, std::size_t j) {
      Interval result;
      const std::size_t count = lowest.size();
      std::sort(lowest.begin(), lowest.end());
      std::sort(highest.begin(), highest.end());
      if (k >= 1 && k <= count) {
         result.low = lowest[k - 1];
         result.high = highest[count - k];
      }
      if (j >= 1 && j <= count)
         result.lower = lowest[j - 1];
      return result;
   }
};

} // namespace vecsum
