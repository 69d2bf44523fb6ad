#include "library/Timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>

namespace {

// Burns user CPU time until the process has used at least `seconds` more.
void spin(double seconds) {
   ZKR::Timer probe;
   probe.start();
   volatile std::uint64_t sink = 0;
   while (probe.getCPUTime() < seconds)
      for (int i = 0; i < 10000; ++i)
         sink = sink + static_cast<std::uint64_t>(i);
}

TEST(Timer, NewAndResetTimersReadZeroAndStopChangesNothing) {
   ZKR::Timer timer;
   EXPECT_EQ(timer.getCPUCycles(), 0.0L);
   EXPECT_EQ(timer.getCPUTime(), 0.0);
   timer.stop();
   EXPECT_EQ(timer.getCPUCycles(), 0.0L);
   EXPECT_EQ(timer.getCPUTime(), 0.0);

   timer.start();
   spin(0.01);
   timer.stop();
   EXPECT_GT(timer.getCPUCycles(), 0.0L);
   timer.reset();
   EXPECT_EQ(timer.getCPUCycles(), 0.0L);
   EXPECT_EQ(timer.getCPUTime(), 0.0);
   EXPECT_EQ(timer.getRealTime(), 0.0);
}

TEST(Timer, SecondStopChangesNothing) {
   ZKR::Timer timer;
   timer.start();
   spin(0.01);
   timer.stop();
   const long double cycles = timer.getCPUCycles();
   const double cpu = timer.getCPUTime();
   spin(0.01);
   timer.stop();
   EXPECT_EQ(timer.getCPUCycles(), cycles);
   EXPECT_EQ(timer.getCPUTime(), cpu);
}

TEST(Timer, IntervalsWithoutResetAddUp) {
   ZKR::Timer timer;
   timer.start();
   spin(0.02);
   timer.stop();
   const long double firstCycles = timer.getCPUCycles();
   const double firstCPU = timer.getCPUTime();
   const double firstReal = timer.getRealTime();
   ASSERT_GE(firstCPU, 0.02);

   timer.start();
   spin(0.02);
   timer.stop();
   EXPECT_GE(timer.getCPUTime(), firstCPU + 0.02 - 1e-6);
   EXPECT_GT(timer.getCPUCycles(), firstCycles);
   EXPECT_GT(timer.getRealTime(), firstReal);
}

TEST(Timer, SecondStartDropsTheFirstInterval) {
   ZKR::Timer timer;
   timer.start();
   spin(0.05);
   timer.start();
   timer.stop();
   // Only the empty interval after the second start is counted.
   EXPECT_LT(timer.getCPUTime(), 0.05);
}

TEST(Timer, RunningReadingIsTheCurrentIntervalAlone) {
   ZKR::Timer timer;
   timer.start();
   spin(0.05);
   timer.stop();
   ASSERT_GE(timer.getCPUTime(), 0.05);
   const long double firstCycles = timer.getCPUCycles();
   timer.start();
   const double running = timer.getCPUTime();
   const long double runningCycles = timer.getCPUCycles();
   // Right after the start the current interval is far shorter than the
   // 50 ms before it; a reading that added the earlier total would not be.
   EXPECT_LT(running, 0.05);
   EXPECT_LT(runningCycles, firstCycles);
   spin(0.01);
   EXPECT_GE(timer.getCPUTime(), 0.01);
   EXPECT_GT(timer.getCPUCycles(), runningCycles);
}

// The CPU time of the process as the system counts it, apart from the Timer.
double processCPUSeconds() {
   timespec now{};
   clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
   return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A busy loop of about 50 ms of CPU time, timed by the system's clock: the
// Timer's CPU time is close to the system's (a busy machine takes CPU time
// from the loop and adds wall-clock time, but changes neither), and one
// thread never takes more CPU time than the wall-clock time around it. A
// unit off by 1000x either way fails one of the two.
TEST(Timer, CPUTimeOfABusyLoopAgreesWithTheSystemAndStaysBelowTheWallClock) {
   ZKR::Timer timer;
   timer.start();
   const double from = processCPUSeconds();
   volatile std::uint64_t sink = 0;
   while (processCPUSeconds() - from < 0.05)
      for (int i = 0; i < 10000; ++i)
         sink = sink + static_cast<std::uint64_t>(i);
   const double system = processCPUSeconds() - from;
   timer.stop();
   const double cpu = timer.getCPUTime();
   const double wall = timer.getRealTime();
   EXPECT_GE(cpu, 0.5 * system) << "wall " << wall;
   EXPECT_LE(cpu, 2.0 * system + 0.01) << "wall " << wall;
   EXPECT_LE(cpu, 1.5 * wall + 0.01) << "system " << system;
}

TEST(Timer, CycleCountsAtOrAbove2To63ArePositiveAndExact) {
   // The accumulated counter is the sixth field; set it through the object
   // representation of this standard-layout value class.
   struct Layout {
      std::int64_t startRealTime, accumulatedRealTime;
      double startCPUTime, accumulatedCPUTime;
      std::uint64_t startCPUCycles, accumulatedCPUCycles;
      bool stopped;
   };
   static_assert(sizeof(Layout) == sizeof(ZKR::Timer));
   for (const std::uint64_t count :
        {std::uint64_t(1) << 63, ~std::uint64_t(0), (std::uint64_t(1) << 63) + 1}) {
      ZKR::Timer timer;
      Layout fields;
      std::memcpy(&fields, &timer, sizeof(fields));
      fields.accumulatedCPUCycles = count;
      std::memcpy(static_cast<void*>(&timer), &fields, sizeof(fields));
      const long double cycles = timer.getCPUCycles();
      EXPECT_GT(cycles, 0.0L);
      EXPECT_EQ(static_cast<std::uint64_t>(cycles), count);
   }
}

} // namespace
