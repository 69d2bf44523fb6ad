/*
 * Chooses a core, ties the process to it, and measures clock rates against the time stamp counter.
 * A negative core number makes pin compare two readings of the kernel's idle counters and take the
 * core that gained most. Both clock measurements subtract two counter readings, so pinning first
 * keeps a migration out of them.
 */
#include "benchmarks/peers/Machine.h"

#include <sched.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace peers {

namespace {
// Idle time of every core so far, from /proc/stat (empty if unreadable).
std::vector<long long> idleTimes() {
   std::vector<long long> idle;
   std::FILE* stat = std::fopen("/proc/stat", "r");
   if (stat == nullptr)
      return idle;
   char line[512];
   while (std::fgets(line, sizeof line, stat) != nullptr) {
      int cpu = 0;
      long long user, nice, system, idleTime;
      if (std::sscanf(line, "cpu%d %lld %lld %lld %lld", &cpu, &user, &nice, &system, &idleTime) ==
              5 &&
          cpu >= 0 && cpu < CPU_SETSIZE) {
         // Growing to cpu + 1 leaves -1 for numbers not seen, which quietestCore skips: after
         // cores 0 and 2, entry 1 is -1.
         idle.resize(std::max<std::size_t>(idle.size(), cpu + 1), -1);
         idle[cpu] = idleTime;
      }
   }
   std::fclose(stat);
   return idle;
}

// The core, among those this process may use, that was idle the longest
// during a quarter of a second; the current one if that cannot be told.
int quietestCore() {
   cpu_set_t allowed;
   CPU_ZERO(&allowed);
   sched_getaffinity(0, sizeof(allowed), &allowed);
   const std::vector<long long> before = idleTimes();
   timespec pause{0, 250000000};
   nanosleep(&pause, nullptr);
   const std::vector<long long> after = idleTimes();
   int best = sched_getcpu();
   // Below zero, so that a core with no idle gain can still win; on a tie the lower number stays.
   long long bestIdle = -1;
   for (std::size_t cpu = 0; cpu < before.size() && cpu < after.size(); ++cpu) {
      if (!CPU_ISSET(cpu, &allowed) || before[cpu] < 0 || after[cpu] < 0)
         continue;
      if (after[cpu] - before[cpu] > bestIdle) {
         bestIdle = after[cpu] - before[cpu];
         best = static_cast<int>(cpu);
      }
   }
   return best;
}
} // namespace

int pin(int core) {
   if (core < 0)
      core = quietestCore();
   cpu_set_t set;
   CPU_ZERO(&set);
   CPU_SET(core, &set);
   if (core < 0 || sched_setaffinity(0, sizeof(set), &set) != 0)
      fail("cannot pin the process to core " + std::to_string(core));
   return core;
}

double coreClockOverTsc() {
   constexpr long steps = 200000; // of 64 additions each: about 13 million core cycles
   double best = 0;
   for (int attempt = 0; attempt < 5; ++attempt) {
      std::uint64_t x = 0;
      const std::uint64_t start = readTsc();
      for (long k = 0; k < steps; ++k)
         asm volatile(".rept 64\n\taddq $1, %0\n\t.endr" : "+r"(x));
      const std::uint64_t stop = readTsc();
      // Each addition waits for the one before, so 64 * 200000 stand for 12.8 million core cycles;
      // over 10.24 million ticks that gives 1.25. An interruption adds ticks, so the largest ratio
      // is the least disturbed.
      best = std::max(best, 64.0 * steps / static_cast<double>(stop - start));
   }
   return best;
}

double seconds() {
   timespec t{};
   clock_gettime(CLOCK_MONOTONIC_RAW, &t);
   return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

double tscPerSecond() {
   const double t0 = seconds();
   const std::uint64_t c0 = readTsc();
   double t1 = t0;
   // Spins so that t1 is read just before c1, as t0 is just before c0: both differences then span
   // nearly the same interval.
   while (t1 - t0 < 0.1)
      t1 = seconds();
   const std::uint64_t c1 = readTsc();
   return static_cast<double>(c1 - c0) / (t1 - t0);
}

void fail(const std::string& message) {
   std::fprintf(stderr, "vecsum-peers: FAILED: %s\n", message.c_str());
   std::exit(1);
}

} // namespace peers
