// The clocks of vecsum-report's own runs: the CPU time of ProcessTimer and
// the counter's rate of CounterRate.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "programs/vecsum-report/runs/CounterRate.h"
#include "programs/vecsum-report/runs/ProcessTimer.h"

namespace {

using vecsum::CounterRate;
using vecsum::ProcessTimer;
using Wall = std::chrono::steady_clock;

// Keeps the processor busy for `seconds` of wall-clock time.
void spin(double seconds) {
   const Wall::time_point end = Wall::now() + std::chrono::duration_cast<Wall::duration>(
                                                  std::chrono::duration<double>(seconds));
   volatile double sink = 0;
   while (Wall::now() < end)
      for (int i = 0; i < 100; ++i)
         sink = sink + 1;
}

double wallSeconds(Wall::time_point since) {
   return std::chrono::duration<double>(Wall::now() - since).count();
}

// getrusage's user time reads 0 for some stretches of a millisecond or less
// (a few in a hundred of them, tools/cpu-clocks); the process clock never
// does, and never reads more than the wall clock passed.
TEST(VecsumReportClocks, ShortStretchesReadTheirCpuTime) {
   ProcessTimer timer;
   for (int stretch = 0; stretch < 300; ++stretch) {
      timer.reset();
      const Wall::time_point began = Wall::now();
      timer.start();
      spin(0.0002);
      timer.stop();
      const double wall = wallSeconds(began);
      ASSERT_GT(timer.getCPUTime(), 0) << "stretch " << stretch;
      ASSERT_LE(timer.getCPUTime(), wall) << "stretch " << stretch;
      ASSERT_GT(timer.getCPUCycles(), 0) << "stretch " << stretch;
   }
}

// As ZKR::Timer: intervals add up until reset, a second stop changes
// nothing.
TEST(VecsumReportClocks, IntervalsAddUpUntilReset) {
   ProcessTimer timer;
   EXPECT_EQ(timer.getCPUTime(), 0);
   timer.start();
   spin(0.002);
   timer.stop();
   const double first = timer.getCPUTime();
   const long double firstCycles = timer.getCPUCycles();
   timer.stop();
   EXPECT_EQ(timer.getCPUTime(), first);
   timer.start();
   spin(0.002);
   EXPECT_GT(timer.getCPUTime(), 0); // the running interval
   timer.stop();
   EXPECT_GT(timer.getCPUTime(), first);
   EXPECT_GT(timer.getCPUCycles(), firstCycles);
   timer.reset();
   EXPECT_EQ(timer.getCPUTime(), 0);
   EXPECT_EQ(timer.getCPUCycles(), 0);
}

// The rate is a whole number of megahertz that agrees with the cycles over
// the wall clock of the same stretch; it is not told before a millisecond.
// A process preempted between the reads of the two clocks (a busy machine)
// shifts one stretch against the other, so the agreement is asked of the
// best of a few stretches: a counter of another rate fails every one.
TEST(VecsumReportClocks, TheCounterRateIsInMegahertz) {
   {
      const Wall::time_point began = Wall::now();
      const CounterRate rate;
      const long early = rate.megahertz();
      // The rate's stretch lies within the wall clock's, read after it.
      if (wallSeconds(began) < CounterRate::minimumSeconds / 2) {
         EXPECT_EQ(early, 0);
      }
   }
   double closest = 1;
   long mhz = 0;
   for (int attempt = 0; attempt < 5 && closest > 0.1; ++attempt) {
      const Wall::time_point began = Wall::now();
      const CounterRate rate;
      ProcessTimer cycles;
      cycles.start();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      mhz = rate.megahertz();
      const long double counted = cycles.getCPUCycles();
      const double seconds = wallSeconds(began);
      // The counter runs at a constant rate, asleep or not: what it counted
      // over the wall-clock time.
      const double implied = static_cast<double>(counted) / seconds * 1e-6;
      closest = std::min(closest, std::abs(static_cast<double>(mhz) - implied) / implied);
      EXPECT_GT(mhz, 100);
      EXPECT_LT(mhz, 10000);
      // Read again later, it is the same whole number, or next to it where
      // the rate lies near a half megahertz.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      EXPECT_LE(std::abs(rate.megahertz() - mhz), 1);
   }
   EXPECT_LE(closest, 0.1) << "no stretch of five agreed with the wall clock within 10%";
}

} // namespace
