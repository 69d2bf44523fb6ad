// Statistics of readings: median, minimum and maximum, figures per element,
// ratios of the styles (with their intervals from the runs one by one), the
// cells that stray, and the context of the runs.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "programs/common/Layout.h"
#include "programs/common/statistics/Statistics.h"
#include "programs/vecsum-report/input/Readings.h"
#include "programs/vecsum-report/output/ContextLines.h"
#include "programs/vecsum-report/summary/Summary.h"
#include "tests/programs/vecsum-report/Draws.h"
#include "tests/programs/vecsum-report/Samples.h"

namespace {

using namespace vecsum;

TEST(VecsumReportStatistics, MedianMinimumAndMaximum) {
   struct Case {
      std::vector<long double> values;
      long double median, min, max;
   };
   const Case cases[] = {
       {{5}, 5, 5, 5},
       {{3, 1, 2}, 2, 1, 3},
       {{4, 1, 3, 2}, 2.5, 1, 4},
       {{2, 9, 2}, 2, 2, 9},
       {{7, 7.5}, 7.25, 7, 7.5},
       {{10, 0, 30, 20, 50, 40}, 25, 0, 50},
       {{1e19L, 3, 1e19L + 2048}, 1e19L, 3, 1e19L + 2048},
   };
   for (const Case& c : cases) {
      const Statistics statistics(c.values);
      EXPECT_EQ(statistics.count(), c.values.size());
      EXPECT_EQ(statistics.median(), c.median) << c.values.size() << " values";
      EXPECT_EQ(statistics.min(), c.min);
      EXPECT_EQ(statistics.max(), c.max);
   }
   const Statistics none;
   EXPECT_EQ(none.count(), 0u);
   EXPECT_TRUE(std::isnan(none.median()));
   EXPECT_TRUE(std::isnan(none.min()));
   EXPECT_TRUE(std::isnan(none.max()));
}

TEST(VecsumReportStatistics, FiguresPerElementDivideByTheRepetitionsOfEachRun) {
   // Three runs of 4, 1000 and 1000000 repetitions with 1, 3 and 2 cycles and
   // 0.5, 1.5 and 1 nanoseconds per element ("dynamic vectors", 2 vectors).
   const std::vector<Readings> runs = {Samples::perElement(4, 1, 0.5),
                                       Samples::perElement(1000, 3, 1.5),
                                       Samples::perElement(1000000, 2, 1)};
   const Summary summary(runs, "2024-05-06T07:08:09Z");
   EXPECT_EQ(summary.runCount(), 3u);
   for (int sum = 0; sum < Layout::sumCount; ++sum)
      for (int style = 0; style < Layout::styleCount; ++style)
         for (int size = 0; size < Layout::sizeCount; ++size) {
            const long double factor = (style + 1) * (sum == 0 ? 1 : 10);
            const Summary::Cell& cell = summary.cell(sum, style, size);
            EXPECT_EQ(cell.cycles.count(), 3u);
            EXPECT_DOUBLE_EQ(cell.cycles.median(), 2 * factor);
            EXPECT_DOUBLE_EQ(cell.cycles.min(), 1 * factor);
            EXPECT_DOUBLE_EQ(cell.cycles.max(), 3 * factor);
            EXPECT_DOUBLE_EQ(cell.nanoseconds.median(), 1 * factor);
            EXPECT_DOUBLE_EQ(cell.nanoseconds.min(), 0.5 * factor);
            EXPECT_DOUBLE_EQ(cell.nanoseconds.max(), 1.5 * factor);
         }
}

TEST(VecsumReportStatistics, RatiosCompareTheMedianCyclesOfTwoStyles) {
   // Medians per element: "dynamic vectors" 3, "overloaded ops." 12, "pure c"
   // 2, all sizes of the sum of 2 vectors; at size 515 "pure c" has 4.
   std::vector<Readings> runs(3);
   const long double perElement[3][3] = {{3, 12, 2}, {1, 30, 5}, {9, 11, 1}};
   for (int run = 0; run < 3; ++run)
      for (int style = 0; style < Layout::styleCount; ++style)
         for (int size = 0; size < Layout::sizeCount; ++size) {
            const long double elements = 1000000.0L * Layout::size(size);
            long double value = perElement[run][style];
            if (style == PureC && size == 3)
               value *= 2;
            runs[run].results.cycles[0][style][size] = value * elements;
            runs[run].results.cycles[1][style][size] = elements;
         }
   const Summary summary(runs, "");
   const Summary::Ratio& dynamicOverPureC = Summary::ratios[0];
   const Summary::Ratio& overloadedOverDynamic = Summary::ratios[1];
   EXPECT_STREQ(dynamicOverPureC.name, "dynamic_over_pure_c");
   EXPECT_STREQ(overloadedOverDynamic.name, "overloaded_over_dynamic");
   for (int size = 0; size < Layout::sizeCount; ++size) {
      EXPECT_DOUBLE_EQ(summary.ratio(dynamicOverPureC, 0, size), size == 3 ? 0.75 : 1.5);
      EXPECT_DOUBLE_EQ(summary.ratio(overloadedOverDynamic, 0, size), 4);
      EXPECT_DOUBLE_EQ(summary.ratio(dynamicOverPureC, 1, size), 1);
   }
}

TEST(VecsumReportStatistics, ContextJoinsTheDifferentOriginsAndGivesTheCounterRate) {
   std::vector<Readings> runs = {Samples::perElement(100, 2, 1), Samples::perElement(100, 2, 1),
                                 Samples::perElement(1000000, 2, 1)};
   runs[2].processor = "Other processor";
   runs[2].taken = "";
   const Summary summary(runs, "2024-05-06T07:08:09Z");

   std::vector<std::string> keys;
   for (const ContextLines::Line& line : ContextLines::of(summary))
      keys.push_back(line.key);
   EXPECT_EQ(keys, (std::vector<std::string>{"processor", "compiler", "flags", "label", "host",
                                             "binary", "source", "runs", "repetitions", "taken",
                                             "date", "tsc_ghz", "ratio_runs_needed",
                                             "zero_readings", "slow_runs", "warning_runs"}));
   // The model holds the values as they are, each different one once.
   const SummaryContext& context = summary.context();
   EXPECT_EQ(context.processor, (std::vector<std::string>{"Test processor", "Other processor"}));
   EXPECT_EQ(context.compiler, std::vector<std::string>{"Test compiler 1.0"});
   EXPECT_EQ(context.runs, 3u);
   EXPECT_EQ(context.repetitions, (std::vector<long>{100, 1000000}));
   EXPECT_EQ(context.taken, std::vector<std::string>{"2024-01-02T03:04:05Z"});
   ASSERT_TRUE(context.tscGhz);
   EXPECT_EQ(*context.tscGhz, 2);
   // The lines join them.
   EXPECT_EQ(Samples::contextValue(summary, "processor"), "Test processor; Other processor");
   EXPECT_EQ(Samples::contextValue(summary, "compiler"), "Test compiler 1.0");
   EXPECT_EQ(Samples::contextValue(summary, "runs"), "3");
   EXPECT_EQ(Samples::contextValue(summary, "repetitions"), "100; 1000000");
   EXPECT_EQ(Samples::contextValue(summary, "taken"), "2024-01-02T03:04:05Z");
   EXPECT_EQ(Samples::contextValue(summary, "date"), "2024-05-06T07:08:09Z");
   // 2 cycles in every nanosecond of CPU time.
   EXPECT_EQ(Samples::contextValue(summary, "tsc_ghz"), "2");
   const auto line = [](const Summary& summary, const std::string& key) {
      const std::optional<ContextLines::Line> found = Samples::line(summary, key);
      if (!found)
         ADD_FAILURE() << "no " << key;
      return found.value_or(ContextLines::Line{});
   };
   EXPECT_FALSE(line(summary, "repetitions").number);
   EXPECT_TRUE(line(summary, "runs").number);
   // Not known of any run: no value, and none in the model.
   for (const char* key : {"label", "host", "binary", "source"})
      EXPECT_FALSE(line(summary, key).value) << key;
   EXPECT_TRUE(context.label.empty() && context.host.empty() && context.binary.empty() &&
               context.source.empty());

   runs.pop_back();
   EXPECT_TRUE(line(Summary(runs, ""), "repetitions").number);
   EXPECT_EQ(Summary(runs, "").context().repetitions, std::vector<long>{100});

   // Known of some: the values of those that tell, the binary by its path,
   // size and checksum.
   runs[0].label = "before";
   runs[1].label = "after";
   runs[1].binary = "/build/vecsum-report";
   runs[1].binarySize = 1234;
   runs[1].checksum = "fnv1a64:0123456789abcdef";
   runs[0].host = runs[1].host = "bench-3";
   const Summary named(runs, "");
   EXPECT_EQ(Samples::contextValue(named, "label"), "before; after");
   EXPECT_EQ(Samples::contextValue(named, "host"), "bench-3");
   EXPECT_EQ(Samples::contextValue(named, "binary"),
             "/build/vecsum-report (1234 bytes, fnv1a64:0123456789abcdef)");
   EXPECT_EQ(Samples::contextValue(named, "source"), "unknown");

   // Runs without CPU time give no rate; runs of unknown date no date.
   Readings silent;
   const Summary unknown({silent}, "2024-05-06T07:08:09Z");
   EXPECT_FALSE(unknown.context().tscGhz);
   EXPECT_FALSE(line(unknown, "tsc_ghz").value);
   EXPECT_TRUE(line(unknown, "tsc_ghz").number);
   EXPECT_EQ(Samples::contextValue(unknown, "tsc_ghz"), "unknown");
   EXPECT_EQ(Samples::contextValue(unknown, "taken"), "unknown");
}

TEST(VecsumReportStatistics, TheCounterRateComesOnlyFromCpuTimesFineEnoughToCount) {
   // One run whose 36 cells all read `cycles` in `seconds`; then the cells of
   // `changes` read their own. A CPU time under 100 ticks of the 1 us clock
   // is too coarse for the rate as for the figures per element (cpu_coarse),
   // and a reading of no cycles is a broken timer: neither counts.
   struct Change {
      int sum, style, size;
      long double cycles, seconds;
   };
   struct Case {
      const char* name;
      long double cycles, seconds;
      std::vector<Change> changes;
      const char* rate; // null: not known
   };
   const Case cases[] = {
       {"every CPU time one tick", 5e6L, 1e-6L, {}, nullptr},
       {"every CPU time 0", 5e6L, 0, {}, nullptr},
       {"every CPU time 99 ticks", 5e6L, 99e-6L, {}, nullptr},
       {"one cell of exactly 100 ticks", 5e6L, 1e-6L, {{1, PureC, 5, 3e5L, 100e-6L}}, "3"},
       {"two cells fine enough, one of them of no cycles",
        5e6L,
        1e-6L,
        {{0, DynamicVectors, 2, 9e5L, 300e-6L}, {1, OverloadedOps, 4, 0, 1}},
        "3"},
       {"one coarse cell among fine ones", 2.5e9L, 1, {{0, PureC, 0, 1e12L, 0}}, "2.5"},
       {"one cell of 99 ticks among fine ones", 2.5e9L, 1, {{1, PureC, 0, 1e12L, 99e-6L}}, "2.5"},
   };
   for (const Case& c : cases) {
      Readings run;
      for (int sum = 0; sum < Layout::sumCount; ++sum)
         for (int style = 0; style < Layout::styleCount; ++style)
            for (int size = 0; size < Layout::sizeCount; ++size) {
               run.results.cycles[sum][style][size] = c.cycles;
               run.results.cpuTime[sum][style][size] = c.seconds;
            }
      for (const Change& change : c.changes) {
         run.results.cycles[change.sum][change.style][change.size] = change.cycles;
         run.results.cpuTime[change.sum][change.style][change.size] = change.seconds;
      }
      const Summary summary({run}, "");
      const std::optional<ContextLines::Line> found = Samples::line(summary, "tsc_ghz");
      ASSERT_TRUE(found) << c.name;
      EXPECT_TRUE(found->number) << c.name;
      EXPECT_EQ(found->value.has_value(), c.rate != nullptr) << c.name;
      EXPECT_EQ(Samples::contextValue(summary, "tsc_ghz"), c.rate ? c.rate : "unknown") << c.name;
      // The typed rate is the one shown.
      ASSERT_EQ(summary.tscGhz().has_value(), c.rate != nullptr) << c.name;
      if (c.rate) {
         EXPECT_EQ(*summary.tscGhz(), std::stold(c.rate)) << c.name;
      }
      // The cells left out of the rate are those flagged too coarse.
      for (int sum = 0; sum < Layout::sumCount; ++sum)
         for (int style = 0; style < Layout::styleCount; ++style)
            for (int size = 0; size < Layout::sizeCount; ++size)
               EXPECT_EQ(summary.cell(sum, style, size).coarse,
                         run.results.cpuTime[sum][style][size] < 100e-6L)
                   << c.name << ": cell " << sum << ' ' << style << ' ' << size;
   }
}

TEST(VecsumCompareSummary, StyleRatiosComeWithAnIntervalFromTheRunsOneByOne) {
   // Six runs in which "dynamic vectors" takes 1.10, 1.12, ... of "pure c".
   Draws draws(23);
   std::vector<Readings> runs = draws.runs(6, 0.05);
   for (std::size_t r = 0; r < runs.size(); ++r)
      for (int sum = 0; sum < Layout::sumCount; ++sum)
         for (int size = 0; size < Layout::sizeCount; ++size)
            runs[r].results.cycles[sum][DynamicVectors][size] =
                runs[r].results.cycles[sum][PureC][size] * (1.10L + 0.02L * r);
   const Summary summary(runs, "");
   const Summary::Ratio& dynamicOverPureC = Summary::ratios[0];
   for (int sum = 0; sum < Layout::sumCount; ++sum)
      for (int size = 0; size < Layout::sizeCount; ++size) {
         const Summary::PairedRatio& ratio = summary.perRun(dynamicOverPureC, sum, size);
         // Six values: the interval runs from the smallest to the largest.
         EXPECT_NEAR(static_cast<double>(ratio.low), 1.10, 1e-12);
         EXPECT_NEAR(static_cast<double>(ratio.high), 1.20, 1e-12);
         EXPECT_GT(ratio.estimate, 1.14);
         EXPECT_LT(ratio.estimate, 1.16);
      }
   // Five runs are too few for an interval.
   runs.pop_back();
   const Summary five(runs, "");
   EXPECT_TRUE(std::isnan(static_cast<double>(five.perRun(dynamicOverPureC, 0, 0).low)));
   EXPECT_FALSE(std::isnan(static_cast<double>(five.perRun(dynamicOverPureC, 0, 0).estimate)));
}

TEST(VecsumCompareSummary, StyleRatiosNameTooFewRunsZeroReadingsAndSlowRuns) {
   Draws draws(67);
   std::vector<Readings> runs = Samples::scaled(draws.runs(7, 0.01), 3, 1.3L);
   runs[3].taken = "2024-01-02T03:30:00Z";
   runs[1].results.cycles[1][PureC][2] = 0;
   const Summary summary(runs, "");
   EXPECT_EQ(summary.context().ratioRunsNeeded, 6u);
   ASSERT_EQ(summary.context().zeroReadings.size(), 1u);
   EXPECT_EQ(summary.context().zeroReadings[0].run, 1u);
   EXPECT_EQ(summary.context().zeroReadings[0].cells, 1);
   ASSERT_EQ(summary.context().slowRuns.size(), 1u);
   EXPECT_EQ(summary.context().slowRuns[0].run, 3u);
   EXPECT_EQ(summary.context().slowRuns[0].taken, "2024-01-02T03:30:00Z");
   EXPECT_EQ(Samples::contextValue(summary, "ratio_runs_needed"), "6");
   EXPECT_EQ(Samples::contextValue(summary, "zero_readings"), "run 2 in 1 cell");
   const std::string slow = Samples::contextValue(summary, "slow_runs");
   EXPECT_EQ(slow.rfind("run 4 (taken 2024-01-02T03:30:00Z) is slower in all cells by ", 0), 0u)
       << slow;
   const Summary::Ratio& dynamicOverPureC = Summary::ratios[0];
   // The zero reading: no ratio for its sum and size, and why.
   const Summary::PairedRatio& none = summary.perRun(dynamicOverPureC, 1, 2);
   EXPECT_TRUE(std::isnan(static_cast<double>(none.estimate)));
   EXPECT_EQ(none.note, "no cycles in run 2");
   // The slow run is slow in both styles: the per-run ratio stays near 3 / 1
   // (pure c costs 3 times dynamic vectors in these readings).
   const Summary::PairedRatio& paired = summary.perRun(dynamicOverPureC, 0, 0);
   EXPECT_NEAR(static_cast<double>(paired.estimate), 1.0 / 3, 0.01);
   EXPECT_EQ(paired.note, "");
   // Five runs: no interval, and why.
   runs.resize(5);
   const Summary five(runs, "");
   EXPECT_EQ(five.perRun(dynamicOverPureC, 0, 0).note, "an interval needs at least 6 runs");
   EXPECT_EQ(Samples::contextValue(Summary(draws.runs(7, 0.01), ""), "slow_runs"), "none");
}

TEST(VecsumCompareSummary, CellsStrayingByMoreThanFivePercentAreMarked) {
   struct Case {
      long double spread; // the runs at 1 - spread, 1 and 1 + spread
      long double noise;
      bool noisy;
   };
   for (const Case c : {Case{0.10L, 10, true}, Case{0.01L, 1, false}, Case{0, 0, false},
                        Case{0.06L, 6, true}, Case{0.04L, 4, false}}) {
      const Summary summary({Samples::perElement(100, 1 - c.spread, 1),
                             Samples::perElement(100, 1, 1),
                             Samples::perElement(100, 1 + c.spread, 1)},
                            "");
      for (int sum = 0; sum < Layout::sumCount; ++sum)
         for (int style = 0; style < Layout::styleCount; ++style)
            for (int size = 0; size < Layout::sizeCount; ++size) {
               const Summary::Cell& cell = summary.cell(sum, style, size);
               EXPECT_NEAR(static_cast<double>(cell.noise()), static_cast<double>(c.noise), 1e-9);
               EXPECT_EQ(cell.noisy(), c.noisy) << static_cast<double>(c.spread);
            }
   }
}

} // namespace

TEST(VecsumReportStatistics, ARunsLibraryIsReleaseOnlyWhereEveryRunsFlagsHoldNdebug) {
   struct Case {
      std::vector<const char*> flags;
      bool release;
   };
   const Case cases[] = {
       {{"-O3 -DNDEBUG"}, true},
       {{"-DNDEBUG"}, true},
       {{"-O3 -DNDEBUG -march=native", "-DNDEBUG -O2"}, true},
       {{"-O3"}, false},
       {{""}, false},
       {{"-O3 -DNDEBUGX"}, false},
       {{"-O3 -UNDEBUG"}, false},
       // Mixed runs are not one release build, nor are runs of flags unknown.
       {{"-O3 -DNDEBUG", "-O3"}, false},
       {{"-O3 -DNDEBUG", ""}, false},
   };
   for (const Case& c : cases) {
      std::vector<Readings> runs;
      for (const char* flags : c.flags) {
         runs.push_back(Samples::perElement(100, 2, 1));
         runs.back().flags = flags;
      }
      EXPECT_EQ(Summary(runs, "").release(), c.release) << c.flags.front();
   }
   EXPECT_FALSE(Summary({}, "").release());
}
