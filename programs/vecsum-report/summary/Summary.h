#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "programs/common/Format.h"
#include "programs/common/Layout.h"
#include "programs/common/statistics/Statistics.h"
#include "programs/vecsum-report/input/Readings.h"
#include "programs/vecsum-report/input/RunKeys.h"
#include "programs/vecsum-report/runs/Context.h"
#include "programs/vecsum-report/statistics/RunChecks.h"
#include "programs/vecsum-report/statistics/SignedRank.h"
#include "programs/vecsum-report/summary/Findings.h"
#include "programs/vecsum-report/summary/Precision.h"
#include "programs/vecsum-report/summary/SummaryContext.h"

namespace vecsum {

// What the readings of several runs say, cell by cell, and the context they
// were taken in. Every figure is per element: a reading divided by the
// repetitions of its run and by the size of its cell.
class Summary {
public:
   // Cells whose cycles per element stray by more than this (median absolute
   // deviation, percent of the median) are marked noisy.
   static constexpr double noisyPercent = 5;
   // The confidence of the intervals of the style ratios.
   static constexpr double confidence = 0.95;
   // The shortest CPU time that is counted: 100 us, on either clock of the
   // readings. The user time of getrusage (vecsum-bench's, and vecsum-report's
   // before it saved cpu_clock) counts microseconds, and is the process's run
   // time split into user and system time by the scheduler ticks in which the
   // process was found in each (4 ms at 250 Hz): a short stretch can read 0,
   // or a share far off (tools/cpu-clocks found zeros up to 1.1 ms). The
   // process clock (cpu_clock process) counts what ran, in nanoseconds; under
   // 100 us the timer's own calls around the stretch weigh half a percent and
   // more. A cell with a shorter reading has its CPU figures left out
   // (cpu_coarse), and such readings do not count in the rate of the
   // time-stamp counter.
   static constexpr long double shortestCpuTime = 100e-6L;
   static bool processClock(const Readings& run) { return run.cpuClock == "process"; }
   // Whether a reading of CPU time is fine enough to be counted.
   static bool fine(long double cpuSeconds) { return cpuSeconds >= shortestCpuTime; }

   struct Cell {
      Statistics cycles;      // cycles per element
      Statistics nanoseconds; // nanoseconds of CPU time per element
      // Some reading of CPU time is too short to be counted (fine()).
      bool coarse = false;

      // The spread of cycles per element, percent of the median.
      long double noise() const { return cycles.deviationPercent(); }
      bool noisy() const { return noise() > noisyPercent; }
   };

   // A figure of every cell, and the three statistics given of each.
   struct Measure {
      const char* name;
      const char* unit;
      Statistics Cell::*statistics;
   };
   static constexpr Measure measures[] = {
       {"cycles_per_element", "CPU cycles per element", &Cell::cycles},
       {"ns_per_element", "nanoseconds of CPU time per element", &Cell::nanoseconds}};

   struct Statistic {
      const char* name;
      long double (Statistics::*value)() const;
   };
   static constexpr Statistic statistics[] = {
       {"median", &Statistics::median}, {"min", &Statistics::min}, {"max", &Statistics::max}};

   // Two styles compared by their median cycles per element, per sum and size.
   struct Ratio {
      const char* name;
      Style numerator;
      Style denominator;
   };
   static constexpr Ratio ratios[] = {{"dynamic_over_pure_c", DynamicVectors, PureC},
                                      {"overloaded_over_dynamic", OverloadedOps, DynamicVectors}};
   // What each style costs over the plain loop: the chart's ratios.
   static constexpr Ratio costs[] = {{"dynamic_over_pure_c", DynamicVectors, PureC},
                                     {"overloaded_over_pure_c", OverloadedOps, PureC}};

   // A ratio of two styles from the runs one by one: every run measures all
   // styles, so each run gives its own ratio. The estimate is the
   // Hodges–Lehmann centre of the logarithms of these ratios, the interval
   // its Wilcoxon signed-rank interval at `confidence`; both NaN without
   // runs or with a reading of no cycles, the interval NaN with fewer than
   // SignedRank::needed() runs; `note` says which.
   struct PairedRatio {
      long double estimate, low, high;
      std::string note;
   };

   // `date`: when this summary is made (UTC, ISO 8601); `notes`: what the
   // machine did while the runs were taken, where that is known.
   Summary(const std::vector<Readings>& runs, const std::string& date,
           const std::vector<Context::Note>& notes = {});

   // What the summary found beside its figures.
   const Findings& findings() const { return found; }

   // Why a cell's CPU times are too short (cpu_coarse), for the clock of
   // these runs: getrusage's where any run read it.
   const std::string& coarseReason() const { return whyCoarse; }

   std::size_t runCount() const { return runs; }

   // Whether `ratio` is one of `ratios` (the others of `costs` come after).
   static bool listed(const Ratio& ratio);

   // Whether the figures of `measure` of `cell` are given: not those of CPU
   // time when it is too coarse.
   static bool shown(const Cell& cell, const Measure& measure);

   const Cell& cell(int sum, int style, int size) const { return cells[sum][style][size]; }

   long double ratio(const Ratio& ratio, int sum, int size) const;

   const PairedRatio& perRun(const Ratio& ratio, int sum, int size) const;

   // The same over all 12 cells at once: the centre and interval of each
   // run's geometric mean of its 12 ratios.
   const PairedRatio& overall(const Ratio& ratio) const { return find(ratio).overall; }

   // The significant digits that the readings carry (Precision); no figure
   // of the summary is given to more.
   static constexpr int fullDigits = Precision::fullDigits;
   int digits() const { return precision.digits(); }
   // A figure of the summary at the precision of its input (at most `most`).
   std::string number(long double value, int most = fullDigits) const;

   // Where and how the runs were taken, and what their checks found.
   const SummaryContext& context() const { return about; }

   // The significant digits (at most) of the counter's rate.
   static constexpr int tscDigits = 4;

   // The rate of the time-stamp counter that the readings' CPU times imply,
   // in GHz, as the context gives it (tsc_ghz); none where no reading of CPU
   // time is fine enough.
   const std::optional<long double>& tscGhz() const { return about.tscGhz; }

   // Whether the library of every run was built without its checks: each
   // run's flags hold -DNDEBUG.
   bool release() const { return releaseBuild; }

private:
   struct Paired {
      Style numerator, denominator;
      PairedRatio cells[Layout::sumCount][Layout::sizeCount];
      PairedRatio overall;
   };

   const Paired& find(const Ratio& ratio) const;

   void addPaired(const std::vector<Readings>& runs, const Ratio& ratio);

   // The logarithm of the ratio in each run; none, and `note` saying why,
   // when a run has no cycles.
   static std::vector<double> logRatios(const std::vector<Readings>& runs, const Ratio& ratio,
                                        int sum, int size, std::string& note);

   static PairedRatio pairedRatio(const std::vector<double>& logs, const std::string& note);

   // The different texts that the runs give, in order of first appearance;
   // empty texts (not told) left out.
   template <typename Value>
   static std::vector<std::string> distinct(const std::vector<Readings>& runs, Value value) {
      std::vector<std::string> values;
      for (const Readings& run : runs) {
         const std::string v = value(run);
         if (!v.empty() && std::find(values.begin(), values.end(), v) == values.end())
            values.push_back(v);
      }
      return values;
   }

   void findWarnings();

   void makeContext(const std::vector<Readings>& runs, const std::string& date);

   // What may make the figures wrong: how many runs the ratios' intervals
   // need, readings of no cycles, and runs slow in all cells at once (found
   // as in vecsum-report compare).
   void checkRuns(const std::vector<Readings>& runs);

   std::size_t runs;
   Cell cells[Layout::sumCount][Layout::styleCount][Layout::sizeCount];
   std::vector<Paired> paired;
   Precision precision;
   SummaryContext about;
   bool releaseBuild = false;
   Findings found;
   std::string whyCoarse;
};

} // namespace vecsum
