// vecsum-styles: "dynamic vectors" against "pure c" at full precision, with
// the operands, kernels and measurement protocol of vecsum-bench.
//
// The report of vecsum-bench rounds every reading to two digits and measures
// the two styles tens of seconds apart, while the load of a shared machine
// drifts. Here every trial measures both styles back to back (in alternating
// order), each measurement exactly as vecsum-bench does it, and a cell's
// figure is the median over the trials; the ratio is the median of the
// per-trial ratios.
//
// Usage: vecsum-styles [--trials N] [--repetitions R]   (defaults 21 and 100000)
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "programs/common/CommandLine.h"
#include "programs/common/statistics/Statistics.h"
#include "programs/vecsum-bench/Benchmark.h"

namespace {

using vecsum::Benchmark;

long double median(std::vector<long double> values) {
   return vecsum::Statistics(std::move(values)).median();
}

// The limit that "dynamic vectors" is held to: 10% over "pure c" at size 10,
// where the fixed cost of a call dominates, 5% at every other size.
double limit(int size) {
   return Benchmark::sizes[size] == 10 ? 1.10 : 1.05;
}

template <vecsum::Sum sum>
bool compare(Benchmark& benchmark, int trials, long repetitions) {
   bool allWithin = true;
   for (int size = 0; size < Benchmark::sizeCount; ++size) {
      const long double elements = static_cast<long double>(repetitions) * Benchmark::sizes[size];
      std::vector<long double> pure, dynamic, ratio;
      BenchmarkResults results{};
      for (int trial = 0; trial < trials; ++trial) {
         if (trial % 2 == 0)
            benchmark.measure<vecsum::PureC, sum>(results, size, repetitions);
         benchmark.measure<vecsum::DynamicVectors, sum>(results, size, repetitions);
         if (trial % 2 == 1)
            benchmark.measure<vecsum::PureC, sum>(results, size, repetitions);
         const long double p = results.cycles[sum][vecsum::PureC][size];
         const long double d = results.cycles[sum][vecsum::DynamicVectors][size];
         pure.push_back(p / elements);
         dynamic.push_back(d / elements);
         ratio.push_back(d / p);
      }
      const long double r = median(ratio);
      const bool within = r <= limit(size);
      allWithin = allWithin && within;
      std::printf("%d\t%d\t%.4Lf\t%.4Lf\t%.4Lf\t%.2f\t%s\n", sum == vecsum::TwoVectors ? 2 : 10,
                  Benchmark::sizes[size], median(pure), median(dynamic), r, limit(size),
                  within ? "yes" : "NO");
   }
   return allWithin;
}

} // namespace

int main(int argc, char** argv) {
   int trials = 21;
   long repetitions = 100000;
   vecsum::CommandLine commandLine(
       "vecsum-styles",
       "usage: vecsum-styles [--trials N] [--repetitions R]\n"
       "\n"
       "Compares \"dynamic vectors\" with \"pure c\" at full precision: every trial\n"
       "measures both styles back to back, as vecsum-bench measures them; one row per\n"
       "sum and size with the medians of cycles per element and of the per-trial ratio.\n"
       "Exit status 1 when a ratio is above its limit.\n"
       "\n"
       "  --trials N       trials per cell (default 21)\n"
       "  --repetitions R  repetitions per measurement (default 100000)\n"
       "  -h, --help       show this text\n"
       "  --version        show the version\n");
   commandLine.count("--trials", 1, 1000000, trials);
   commandLine.count("--repetitions", 1, 1000000000000LL, repetitions);
   const int status = commandLine.parse(argc, argv);
   if (status != vecsum::CommandLine::proceed)
      return status;
   std::printf("# %d trials of %ld repetitions per cell; cycles per element are TSC cycles / "
               "(repetitions x size), medians over the trials\n",
               trials, repetitions);
   std::printf("vectors\tsize\tpure_c\tdynamic_vectors\tdynamic_over_pure_c\tlimit\twithin\n");
   Benchmark benchmark;
   const bool two = compare<vecsum::TwoVectors>(benchmark, trials, repetitions);
   const bool ten = compare<vecsum::TenVectors>(benchmark, trials, repetitions);
   if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      std::fprintf(stderr, "vecsum-styles: cannot write standard output: %s\n",
                   std::strerror(errno));
      return 1;
   }
   return two && ten ? 0 : 1;
}
