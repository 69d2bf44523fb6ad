#pragma once

#include <cmath>

namespace vecsum {

// The standard normal distribution: what the rank tests fall back on when
// their samples are too large, or too tied, to count every arrangement.
class Normal {
public:
   // P(Z <= z).
   static double cdf(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }

   // P(Z > z), without the loss of precision of 1 - cdf(z) far out.
   static double upper(double z) { return 0.5 * std::erfc(z / std::sqrt(2.0)); }

   // The z with cdf(z) == probability, for 0 < probability < 1; found by
   // bisection, to the precision of a double.
   static double quantile(double probability) {
      double low = -40, high = 40;
      for (int step = 0; step < 200 && high - low > 1e-15; ++step) {
         const double middle = (low + high) / 2;
         if (cdf(middle) < probability)
            low = middle;
         else
            high = middle;
      }
      return (low + high) / 2;
   }
};

} // namespace vecsum
