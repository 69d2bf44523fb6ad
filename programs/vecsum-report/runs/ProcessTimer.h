#pragma once

#include <ctime>

#include "library/Timer.h"

namespace vecsum {

// The timer of vecsum-report's own runs: ZKR::Timer's interface and its
// cycles, but the CPU time of the process from CLOCK_PROCESS_CPUTIME_ID
// (user and system time together, counted in nanoseconds) instead of the user
// time of getrusage. getrusage splits the process's time into user and system
// time by the scheduler ticks in which it found the process in each, so a
// stretch of a millisecond can read no user time at all, or a share far off;
// the process clock counts what ran. tools/cpu-clocks measures both.
//
// The cycles are those of a ZKR::Timer started inside this timer's CPU-time
// stretch, so that they count the same stretch as vecsum-bench's do.
class ProcessTimer {
public:
   // What the saved readings call this clock.
   static constexpr const char* clockName = "process";

   void reset() {
      cycles.reset();
      accumulated = 0;
   }

   void start() {
      started = now();
      cycles.start();
   }

   void stop() {
      if (!running())
         return;
      cycles.stop();
      accumulated += now() - started;
      started = -1;
   }

   // CPU seconds: the total of the completed intervals when stopped, the
   // current interval alone when running, as ZKR::Timer counts.
   double getCPUTime() const { return running() ? now() - started : accumulated; }

   long double getCPUCycles() const { return cycles.getCPUCycles(); }

private:
   bool running() const { return started >= 0; }

   static double now() {
      timespec time{};
      clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
      return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
   }

   ZKR::Timer cycles;
   double started = -1; // negative while stopped
   double accumulated = 0;
};

} // namespace vecsum
