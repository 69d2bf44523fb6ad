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
       : start(sample()) {}

   // The rate so far in whole MHz; 0 where less than a millisecond has passed,
   // too little to tell it to a megahertz.
   long megahertz() const {
      const Sample now = sample();
      const double elapsed = now.seconds - start.seconds;
      if (elapsed < minimumSeconds)
         return 0;
      return std::lround(static_cast<double>(now.cycles - start.cycles) / elapsed * 1e-6);
   }

   static constexpr double minimumSeconds = 1e-3;

private:
   // The counter and the clock read at one moment: the clock between two
   // reads of the counter, the closest pair of a few tries, so that a
   // process preempted between the reads does not shift the rate.
   struct Sample {
      std::uint64_t cycles;
      double seconds;
   };

   static Sample sample() {
      Sample best{0, 0};
      std::uint64_t closest = UINT64_MAX;
      for (int attempt = 0; attempt < 5; ++attempt) {
         const std::uint64_t before = __rdtsc();
         timespec now{};
         clock_gettime(CLOCK_MONOTONIC_RAW, &now);
         const std::uint64_t after = __rdtsc();
         if (after - before < closest) {
            closest = after - before;
            best = {before + (after - before) / 2,
                    static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9};
         }
      }
      return best;
   }

   Sample start;
};

} // namespace vecsum
