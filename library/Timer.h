#pragma once

#include <chrono>
#include <cstdint>

#include <sys/resource.h>

#if !defined(__x86_64__)
#error "ZKR::Timer reads the x86-64 time-stamp counter"
#endif

namespace ZKR {

// Measures started-and-stopped intervals three ways at once: wall-clock time
// (system clock), user CPU time of the process (getrusage) and processor cycles
// (the time-stamp counter, read with a bare RDTSC, no fence). Intervals add up
// until reset().
class Timer {
public:
   Timer() = default;

   void reset() {
      startRealTime = 0;
      accumulatedRealTime = 0;
      startCPUTime = 0.0;
      accumulatedCPUTime = 0.0;
      startCPUCycles = 0;
      accumulatedCPUCycles = 0;
      stopped = true;
   }

   // The counter is read last, so the interval starts as late as possible.
   void start() {
      startRealTime = readRealTime();
      startCPUTime = readCPUTime();
      startCPUCycles = readCycles();
      stopped = false;
   }

   void stop() {
      if (stopped)
         return;
      accumulatedRealTime += readRealTime() - startRealTime;
      accumulatedCPUTime = (readCPUTime() - startCPUTime) + accumulatedCPUTime;
      accumulatedCPUCycles = accumulatedCPUCycles - startCPUCycles + readCycles();
      stopped = true;
   }

   // User CPU time in seconds: the total of the completed intervals when
   // stopped, the current interval alone when running.
   double getCPUTime() const { return stopped ? accumulatedCPUTime : readCPUTime() - startCPUTime; }

   // Time-stamp-counter cycles, same rule as getCPUTime(). long double holds
   // every 64-bit count exactly, and the count is taken as unsigned.
   long double getCPUCycles() const {
      const std::uint64_t cycles = stopped ? accumulatedCPUCycles : readCycles() - startCPUCycles;
      return static_cast<long double>(cycles);
   }

   // Wall-clock time in seconds, same rule as getCPUTime().
   double getRealTime() const {
      const std::int64_t ticks = stopped ? accumulatedRealTime : readRealTime() - startRealTime;
      using Clock = std::chrono::system_clock;
      return std::chrono::duration<double>(Clock::duration(ticks)).count();
   }

private:
   static std::int64_t readRealTime() {
      return static_cast<std::int64_t>(std::chrono::system_clock::now().time_since_epoch().count());
   }

   static double readCPUTime() {
      rusage usage{};
      getrusage(RUSAGE_SELF, &usage);
      return static_cast<double>(usage.ru_utime.tv_sec) +
             static_cast<double>(usage.ru_utime.tv_usec) * 1e-6;
   }

   static std::uint64_t readCycles() {
      std::uint32_t low, high;
      asm volatile("rdtsc" : "=a"(low), "=d"(high));
      return (static_cast<std::uint64_t>(high) << 32) | low;
   }

   std::int64_t startRealTime = 0;
   std::int64_t accumulatedRealTime = 0;
   double startCPUTime = 0.0;
   double accumulatedCPUTime = 0.0;
   std::uint64_t startCPUCycles = 0;
   std::uint64_t accumulatedCPUCycles = 0;
   bool stopped = true;
};

} // namespace ZKR
