#pragma once

#include <cmath>

namespace vecsum {

// What a reading printed with few significant digits stands for: not one
// value but every value that rounds to it. A report of vecsum-bench prints
// 9.5e+06 for anything from 9.45e+06 to 9.55e+06, so two runs that print the
// same figure may differ by up to one unit of the last digit, and two that
// differ by one unit may hardly differ at all. The statistics take each such
// reading as the interval of its logarithm; a reading of full precision
// (0 digits here) is its own interval.
class Resolution {
public:
   struct Bounds {
      double low, high; // of the logarithm of the value
   };

   // The interval of log(t) for the values t that print as `value` with
   // `digits` significant digits (0: `value` is exact). From the next lower
   // figure's midpoint to the next higher one's: one unit of the last digit
   // wide, a tenth of that below a figure such as 1.0 (the figures below it
   // have a finer last digit). NaN for a value that is not above zero.
   static Bounds logBounds(double value, int digits) {
      if (!(value > 0) || !std::isfinite(value))
         return {NAN, NAN};
      const Bounds around = offsets(value, digits);
      return {std::log(value) + around.low, std::log(value) + around.high};
   }

   // The same as offsets from log(value): {0, 0} for an exact value.
   static Bounds offsets(double value, int digits) {
      if (digits <= 0)
         return {0, 0};
      if (!(value > 0) || !std::isfinite(value))
         return {NAN, NAN};
      const double unit = lastUnit(value, digits);
      const double leading = std::pow(10.0, digits - 1);
      const bool least = std::fabs(value / unit - leading) < 0.5;
      const double below = (least ? unit / 10 : unit) / 2;
      return {std::log1p(-below / value), std::log1p(unit / 2 / value)};
   }

   // How far apart, in percent of the value, two figures of `digits`
   // significant digits next to `value` lie: 1% at 99, 10% at 10.
   static double stepPercent(double value, int digits) {
      if (!(value > 0) || digits <= 0)
         return 0;
      return 100 * lastUnit(value, digits) / value;
   }

private:
   // One unit of the last of `digits` significant digits of `value`, the
   // value as it was printed (so within rounding of a figure).
   static double lastUnit(double value, int digits) {
      int exponent = static_cast<int>(std::floor(std::log10(value)));
      // log10 of a figure such as 1e+06 may fall a hair short of its power.
      if (std::pow(10.0, exponent + 1) <= value * (1 + 1e-12))
         ++exponent;
      else if (std::pow(10.0, exponent) > value * (1 + 1e-12))
         --exponent;
      return std::pow(10.0, exponent - digits + 1);
   }
};

} // namespace vecsum
