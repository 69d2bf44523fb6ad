// cpu-clocks: how the process's CPU-time clocks read short stretches of the
// benchmark. Measures the 2-vector "pure c" sum at 10 and 100 elements many
// times, exactly as vecsum-bench measures a cell, and reads every stretch on
// four clocks at once: the user time of getrusage (what ZKR::Timer reads),
// user plus system time of getrusage, CLOCK_PROCESS_CPUTIME_ID, and the
// monotonic wall clock as the reference. Prints, per clock and cell, how many
// stretches read 0 and the quantiles of the reading over the wall-clock time.
// Run it pinned to one quiet processor (taskset -c N), where a stretch's CPU
// time and its wall-clock time are nearly the same.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "programs/common/CommandLine.h"
#include "programs/common/Format.h"
#include "programs/vecsum-bench/Benchmark.h"

namespace {

const char* const usage =
    "usage: cpu-clocks [--stretches N] [--repetitions R]\n"
    "\n"
    "Times N stretches of R repetitions of the 2-vector \"pure c\" sum at 10 and at\n"
    "100 elements, as vecsum-bench times a cell, and reads each on four clocks:\n"
    "getrusage user time, getrusage user + system time, CLOCK_PROCESS_CPUTIME_ID,\n"
    "and the monotonic wall clock. Prints, as tab-separated values per clock and\n"
    "cell, the stretches that read 0 and the quantiles of reading / wall clock.\n"
    "Pin it to one quiet processor (taskset -c N).\n"
    "\n"
    "  --stretches N    stretches per cell (default 2000)\n"
    "  --repetitions R  repetitions per stretch (default 100000)\n"
    "  -h, --help       show this text\n"
    "  --version        show the version\n";

enum Clock { RusageUser, RusageTotal, ProcessClock, Wall, clockCount };
const char* const clockNames[clockCount] = {"getrusage_user", "getrusage_user_system",
                                            "clock_process_cputime", "monotonic_wall"};

struct Instant {
   double clocks[clockCount];
};

double seconds(const timeval& time) {
   return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
}

double seconds(clockid_t clock) {
   timespec now{};
   clock_gettime(clock, &now);
   return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

Instant now() {
   rusage usage{};
   getrusage(RUSAGE_SELF, &usage);
   Instant instant{};
   instant.clocks[RusageUser] = seconds(usage.ru_utime);
   instant.clocks[RusageTotal] = seconds(usage.ru_utime) + seconds(usage.ru_stime);
   instant.clocks[ProcessClock] = seconds(CLOCK_PROCESS_CPUTIME_ID);
   instant.clocks[Wall] = seconds(CLOCK_MONOTONIC);
   return instant;
}

// A timer of ZKR::Timer's interface that reads every clock at start and stop
// and keeps the last stretch of each; its cycles come from a ZKR::Timer.
class SamplingTimer {
public:
   void reset() { cycles.reset(); }
   void start() {
      begun = now();
      cycles.start();
   }
   void stop() {
      cycles.stop();
      const Instant ended = now();
      for (int clock = 0; clock < clockCount; ++clock)
         last.clocks[clock] = ended.clocks[clock] - begun.clocks[clock];
   }
   double getCPUTime() const { return last.clocks[ProcessClock]; }
   long double getCPUCycles() const { return cycles.getCPUCycles(); }
   const Instant& stretch() const { return last; }

private:
   ZKR::Timer cycles;
   Instant begun{}, last{};
};

// The value at quantile q (0 to 1) of sorted values, the nearest rank.
double quantile(const std::vector<double>& sorted, double q) {
   const auto at = static_cast<std::size_t>(q * static_cast<double>(sorted.size() - 1) + 0.5);
   return sorted[at];
}

} // namespace

int main(int argc, char** argv) {
   long stretches = 2000, repetitions = 100000;
   vecsum::CommandLine commandLine("cpu-clocks", usage);
   commandLine.count("--stretches", 1, 1000000, stretches);
   commandLine.count("--repetitions", 1, 100000000, repetitions);
   const int status = commandLine.parse(argc, argv);
   if (status != vecsum::CommandLine::proceed)
      return status;

   vecsum::BasicBenchmark<SamplingTimer> benchmark;
   std::cout << "# repetitions: " << repetitions << "\n# stretches: " << stretches
             << "\nsize\tclock\tzero\tmedian_ms\tp01_over_wall\tmedian_over_wall\tp99_over_wall\n";
   for (const int size : {0, 1}) {
      std::vector<Instant> readings;
      BenchmarkResults results{};
      for (long i = 0; i < stretches; ++i) {
         benchmark.measure<vecsum::PureC, vecsum::TwoVectors>(results, size, repetitions);
         readings.push_back(benchmark.timer(vecsum::PureC).stretch());
      }
      for (int clock = 0; clock < clockCount; ++clock) {
         long zero = 0;
         std::vector<double> ratios, values;
         for (const Instant& reading : readings) {
            zero += reading.clocks[clock] <= 0 ? 1 : 0;
            values.push_back(reading.clocks[clock] * 1e3);
            ratios.push_back(reading.clocks[clock] / reading.clocks[Wall]);
         }
         std::sort(ratios.begin(), ratios.end());
         std::sort(values.begin(), values.end());
         std::cout << vecsum::Layout::size(size) << '\t' << clockNames[clock] << '\t' << zero
                   << '\t' << vecsum::Format::number(quantile(values, 0.5), 3) << '\t'
                   << vecsum::Format::number(quantile(ratios, 0.01), 4) << '\t'
                   << vecsum::Format::number(quantile(ratios, 0.5), 4) << '\t'
                   << vecsum::Format::number(quantile(ratios, 0.99), 4) << '\n';
      }
   }
   return 0;
}
