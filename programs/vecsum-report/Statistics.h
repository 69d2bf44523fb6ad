#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace vecsum {
namespace {

// Median, minimum and maximum of a set of values; NaN for an empty set.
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

   long double min() const { return sorted.empty() ? NAN : sorted.front(); }
   long double max() const { return sorted.empty() ? NAN : sorted.back(); }

private:
   std::vector<long double> sorted;
};

} // namespace
} // namespace vecsum
