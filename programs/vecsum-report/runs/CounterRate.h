#pragma once

#include <cmath>
#include <cstdint>
#include <ctime>

#include <x86intrin.h>

namespace vecsum {

// The rate of the time-stamp counter, measured against the monotonic clock
// that no time adjustment slews (CLOCK_MONOTONIC_RAW) from construction on,
// in whole megahertz: the one rate that every run of one machine is saved
// with, so that two files of that machine turn cycles into time alike
// (Google Benchmark's real_time). Over a millisecond the measurement is good
// to about 0.1 MHz (the two clocks are read some tens of nanoseconds apart),
// over a run of seconds to far less: two runs of one machine read the same
// whole number unless its rate lies that close to a half megahertz.
class CounterRate {
public:
   CounterRate()
       : startCycles(__rdtsc())
       , startSeconds(seconds()) {}

   // The rate so far in whole MHz; 0 where less than a millisecond has passed,
   // too little to tell it to a megahertz.
   long megahertz() const {
      const double elapsed = seconds() - startSeconds;
      const std::uint64_t cycles = __rdtsc() - startCycles;
      if (elapsed < minimumSeconds)
         return 0;
      return std::lround(static_cast<double>(cycles) / elapsed * 1e-6);
   }

   static constexpr double minimumSeconds = 1e-3;

private:
   static double seconds() {
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC_RAW, &now);
      return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
   }

   std::uint64_t startCycles;
   double startSeconds;
};

} // namespace vecsum
