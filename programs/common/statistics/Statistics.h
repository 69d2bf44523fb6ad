#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace vecsum {

// Median, minimum, maximum and spread of a set of values; NaN for an empty
// set.
class Statistics {
public:
   Statistics() = default;
   explicit Statistics(std::vector<long double> values)
       : sorted(std::move(values)) {
      std::sort(sorted.begin(), sorted.end());
   }

   std::size_t count() const { return sorted.size(); }

   // The middle value of an odd count, the mean of the two middle values of
   // an even one.
   long double median() const {
      const std::size_t n = sorted.size();
      if (n == 0)
         return NAN;
      if (n % 2 == 1)
         return sorted[n / 2];
      return (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
   }

   // The median absolute deviation from the median, in percent of the
   // median: how far a typical value strays. NaN for an empty set or a
   // median of zero.
   long double deviationPercent() const {
      const long double middle = median();
      if (!(middle > 0))
         return NAN;
      std::vector<long double> deviations;
      for (const long double value : sorted)
         deviations.push_back(std::fabs(value - middle) / middle * 100);
      return Statistics(deviations).median();
   }

   long double min() const { return sorted.empty() ? NAN : sorted.front(); }
   long double max() const { return sorted.empty() ? NAN : sorted.back(); }

private:
   std::vector<long double> sorted;
};

} // namespace vecsum
