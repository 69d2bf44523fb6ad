// What vecsum-report compare makes of readings printed with two digits, of
// interleaved runs compared in pairs, of a drift before the gate and of
// whole runs that shift together, through the comparison (the procedures
// one by one: statistics/test_procedures.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "programs/common/Cell.h"
#include "programs/common/Layout.h"
#include "programs/vecsum-report/compare/CompareContext.h"
#include "programs/vecsum-report/compare/Comparison.h"
#include "programs/vecsum-report/compare/GateLines.h"
#include "programs/vecsum-report/compare/RowNote.h"
#include "programs/vecsum-report/input/SavedReadings.h"
#include "programs/vecsum-report/statistics/BoundedShift.h"
#include "programs/vecsum-report/statistics/MannWhitney.h"
#include "programs/vecsum-report/statistics/Resolution.h"
#include "programs/vecsum-report/statistics/RunChecks.h"
#include "programs/vecsum-report/statistics/SignFlipMaximum.h"
#include "programs/vecsum-report/statistics/SignedRankTest.h"
#include "tests/programs/vecsum-report/Draws.h"
#include "tests/programs/vecsum-report/Samples.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ScratchDirectory.h"

namespace {

using namespace vecsum;

TEST(VecsumResolution, TheIntervalOfAShiftTakesInEveryValueThatPrintsAlike) {
   using Bounds = Resolution::Bounds;
   const auto exact = [](const std::vector<double>& values) {
      std::vector<Bounds> b;
      for (const double v : values)
         b.push_back({v, v});
      return b;
   };
   const auto within = [](const std::vector<double>& values, double half) {
      std::vector<Bounds> b;
      for (const double v : values)
         b.push_back({v - half, v + half});
      return b;
   };
   // Exact values: the Mann-Whitney interval (k = 1: the smallest and the
   // largest difference of 1..4 against 5..8) and bound (j = 2).
   const BoundedShift::Interval plain =
       BoundedShift::unpaired(exact({1, 2, 3, 4}), exact({5, 6, 7, 8}), 1, 2);
   EXPECT_EQ(plain.low, 1);
   EXPECT_EQ(plain.high, 7);
   EXPECT_EQ(plain.lower, 2);
   // Each value known to ±0.5: every difference to ±1.
   const BoundedShift::Interval rounded =
       BoundedShift::unpaired(within({1, 2, 3, 4}, 0.5), within({5, 6, 7, 8}, 0.5), 1, 2);
   EXPECT_EQ(rounded.low, 0);
   EXPECT_EQ(rounded.high, 8);
   EXPECT_EQ(rounded.lower, 1);
   // Figures printed alike on both sides are not a shift of exactly 0.
   const BoundedShift::Interval alike =
       BoundedShift::unpaired(within({3, 3, 3, 3}, 0.25), within({3, 3, 3, 3}, 0.25), 1, 1);
   EXPECT_EQ(alike.low, -0.5);
   EXPECT_EQ(alike.high, 0.5);
   // Paired: the Walsh averages of 1..6 (k = 1), and of each ±1.
   const BoundedShift::Interval pairs = BoundedShift::paired(exact({1, 2, 3, 4, 5, 6}), 1, 1);
   EXPECT_EQ(pairs.low, 1);
   EXPECT_EQ(pairs.high, 6);
   const BoundedShift::Interval wide = BoundedShift::paired(within({1, 2, 3, 4, 5, 6}, 1), 2, 2);
   EXPECT_EQ(wide.low, 0.5);
   EXPECT_EQ(wide.high, 6.5);
   EXPECT_EQ(wide.lower, 0.5);
   // Too few for the order asked: none.
   EXPECT_TRUE(std::isnan(BoundedShift::paired(exact({1, 2}), 4, 0).low));
   EXPECT_TRUE(std::isnan(BoundedShift::paired(exact({1, 2}), 1, 0).lower));
}

// `runs` with every cell of run r times factors[r].
std::vector<Readings> shifted(std::vector<Readings> runs, const std::vector<double>& factors) {
   for (std::size_t r = 0; r < runs.size(); ++r)
      for (int sum = 0; sum < Layout::sumCount; ++sum)
         for (int style = 0; style < Layout::styleCount; ++style)
            for (int size = 0; size < Layout::sizeCount; ++size) {
               long double& cycles = runs[r].results.cycles[sum][style][size];
               cycles = std::round(cycles * static_cast<long double>(factors[r]));
            }
   return runs;
}

TEST(VecsumPaired, InterleavedRunsArePairedWithTheirNeighbours) {
   // Ten pairs; each pair's two runs share a machine state of up to 20%
   // either way; NEW is 5% slower in every cell; noise 0.5%.
   Draws draws(61);
   const std::vector<double> states = {1.0, 1.2, 0.85, 1.1, 0.9, 1.15, 0.8, 1.05, 0.95, 1.18};
   const std::vector<Readings> base = shifted(draws.runs(10, 0.005), states);
   const std::vector<Readings> fresh =
       shifted(draws.runs(10, 0.005, -1, -1, -1, 1.05, true), states);
   const Comparison paired(base, fresh, {2, 0.05, true});
   EXPECT_TRUE(paired.paired());
   EXPECT_TRUE(paired.jointGate());
   EXPECT_EQ(paired.gateRunsNeeded(), 10u);
   EXPECT_EQ(paired.runsNeeded(), 6u);
   EXPECT_EQ(Samples::verdicts(paired, Comparison::Slower), 36);
   EXPECT_EQ(paired.geometricMean().verdict, Comparison::Slower);
   EXPECT_NEAR(paired.geometricMean().ratio, 1.05, 0.005);
   EXPECT_EQ(paired.gate(2).status, 3);
   // As two independent samples the states swamp the change.
   const Comparison apart(base, fresh, {2, 0.05, false});
   EXPECT_FALSE(apart.paired());
   EXPECT_FALSE(apart.jointGate());
   EXPECT_EQ(Samples::verdicts(apart, Comparison::Slower), 0);
   // Interleaved but six pairs: too few for the paired gate; unpaired.
   const std::vector<Readings> six(base.begin(), base.begin() + 6);
   const std::vector<Readings> sixNew(fresh.begin(), fresh.begin() + 6);
   EXPECT_FALSE(Comparison(six, sixNew, {2, 0.05, true}).paired());
   EXPECT_FALSE(Comparison(six, sixNew, {2, 0.05, true}).jointGate());
   // Sides of unequal size cannot be paired.
   const std::vector<Readings> nine(fresh.begin(), fresh.begin() + 9);
   EXPECT_FALSE(Comparison(base, nine, {2, 0.05, true}).paired());
}

TEST(VecsumSignFlip, FalseGatesOfPairedRunsStayWithinAlpha) {
   // Ten pairs of no change, the gate at a limit of 0: every row lies at
   // the limit, where the joint test is exact. 400 comparisons: at most
   // alpha of them fire, within the binomial spread (sd 1.1%).
   Draws draws(29);
   int fired = 0;
   const int trials = 400;
   for (int trial = 0; trial < trials; ++trial) {
      const Comparison paired(draws.runs(10, 0.03), draws.runs(10, 0.03), {2, 0.05, true});
      ASSERT_TRUE(paired.paired());
      fired += paired.gate(0).status == 3;
   }
   EXPECT_LE(fired, trials * 0.05 + 3 * std::sqrt(trials * 0.05 * 0.95));
}

TEST(VecsumSignFlip, OfAllFlipsOfOneSampleTheGateFiresInAlphaOfThem) {
   // Where nothing changed, the pairs' differences with the signs of whole
   // pairs flipped are as likely as those taken. So of the 2^n flipped
   // copies of one sample the joint test may fire in at most alpha; with no
   // ties among the flips' largest statistics, in floor(alpha 2^n) exactly:
   // 51 of 1024 at 10 pairs and alpha 0.05 (4.98%), whatever the rows'
   // noise, tails and correlation, which change which copies fire, never how
   // many. This is the false-alarm rate of the paired gate without the
   // sampling error of a simulation.
   // The gate's 37 rows once; fewer rows where they are not the point.
   struct Case {
      const char* name;
      int rows, pairs;
      double alpha, shared;
      bool heavy;
      int fires;
   };
   const Case cases[] = {
       {"independent rows", 37, 10, 0.05, 0, false, 51},
       {"rows that share a pair's shift", 8, 10, 0.05, 0.05, false, 51},
       {"heavy tails", 8, 10, 0.05, 0, true, 51},
       {"alpha 0.01", 8, 10, 0.01, 0, false, 10},
       {"six pairs", 37, 6, 0.05, 0.01, false, 3},
   };
   for (const Case& c : cases) {
      Draws draws(41);
      const auto noise = [&] {
         if (!c.heavy)
            return 0.03 * draws.normal();
         double chi = 0;
         for (int k = 0; k < 3; ++k) {
            const double z = draws.normal();
            chi += z * z;
         }
         return 0.03 * draws.normal() / std::sqrt(chi / 3);
      };
      std::vector<double> shifts;
      for (int i = 0; i < c.pairs; ++i)
         shifts.push_back(c.shared * draws.normal());
      std::vector<std::vector<double>> rows(static_cast<std::size_t>(c.rows));
      for (std::vector<double>& row : rows)
         for (int i = 0; i < c.pairs; ++i)
            row.push_back(shifts[static_cast<std::size_t>(i)] + noise());
      int fired = 0;
      for (unsigned bits = 0; bits < (1U << c.pairs); ++bits) {
         std::vector<std::vector<double>> flipped(rows);
         for (std::vector<double>& row : flipped)
            for (std::size_t i = 0; i < row.size(); ++i)
               if (((bits >> i) & 1U) != 0)
                  row[i] = -row[i];
         const std::vector<double> p = SignFlipMaximum(flipped).adjusted(0);
         fired += MannWhitney::atMost(*std::min_element(p.begin(), p.end()), c.alpha);
      }
      EXPECT_EQ(fired, c.fires) << c.name;
   }
}

TEST(VecsumSignFlip, TenPairsFindOneCellFivePercentSlowerAtThreePercentNoise) {
   // One cell 5% slower, the others unchanged, noise 3%: the joint test
   // finds it far more often than one in four, where a per-row Bonferroni
   // bound of ten pairs reached its level only through the smallest ratio.
   Draws draws(31);
   int fired = 0, named = 0;
   const int trials = 100;
   for (int trial = 0; trial < trials; ++trial) {
      const Comparison paired(draws.runs(10, 0.03), draws.runs(10, 0.03, 0, PureC, 3, 1.05),
                              {2, 0.05, true});
      const GateLines gate = GateLines::of(paired, 0);
      fired += gate.status == 3;
      for (const std::string& line : gate.lines)
         named += line.find(Cell{0, PureC, 3}.keyed()) != std::string::npos;
   }
   EXPECT_GE(fired, 40);
   // The gate names the slowed cell in (nearly) every comparison it fires.
   EXPECT_GE(named, fired - 5);
}

// `runs` runs as a report of vecsum-bench gives them: every reading
// `cycles` (at 2 digits), times `factor` in every cell.
std::vector<Readings> printed(int runs, long double cycles) {
   std::vector<Readings> result;
   for (int r = 0; r < runs; ++r) {
      Readings run;
      run.digits = 2;
      for (int sum = 0; sum < Layout::sumCount; ++sum)
         for (int style = 0; style < Layout::styleCount; ++style)
            for (int size = 0; size < Layout::sizeCount; ++size) {
               run.results.cycles[sum][style][size] = cycles;
               run.results.cpuTime[sum][style][size] = 0.001L;
            }
      result.push_back(run);
   }
   return result;
}

TEST(VecsumResolution, EqualFiguresAreSameOnlyWhereTheirDigitsResolveTheThreshold) {
   struct Case {
      const char* name;
      long double base, fresh;
      Comparison::Verdict verdict;
      bool limited;
   };
   const Case cases[] = {
       // 1.2e+06 is anything from 1.15e6 to 1.25e6: the ratio of two such
       // figures is open by ±8.7%, beyond a threshold of 2%.
       {"1.2e+06 on both sides", 1.2e6L, 1.2e6L, Comparison::Unsure, true},
       // 9.5e+06: ±1.06%, within it; the figures show the ratio within 2%.
       {"9.5e+06 on both sides", 9.5e6L, 9.5e6L, Comparison::Same, false},
       // 9.5e+06 against 9.6e+06: from 1.000 to 1.021, neither.
       {"9.5e+06 against 9.6e+06", 9.5e6L, 9.6e6L, Comparison::Unsure, false},
       // 1.2e+06 against 1.5e+06: 1.20 to 1.30, slower whatever the digits.
       {"1.2e+06 against 1.5e+06", 1.2e6L, 1.5e6L, Comparison::Slower, false},
   };
   for (const Case& c : cases) {
      const Comparison comparison(printed(10, c.base), printed(10, c.fresh), {});
      const Comparison::Row& row = comparison.row(0, PureC, 3);
      EXPECT_EQ(row.verdict, c.verdict) << c.name << ": " << Comparison::name(row.verdict);
      EXPECT_EQ(row.resolutionLimited, c.limited) << c.name;
      EXPECT_LT(row.low, row.high) << c.name;
      EXPECT_EQ(comparison.printedDigits(), 2) << c.name;
      if (c.limited) {
         EXPECT_EQ(RowNote::of(comparison, row),
                   "readings of 2 digits leave the ratio open by 8.7% alone, as much as "
                   "the threshold or more; take the runs with compare --run, or compare "
                   "saved readings (--save), which are exact")
             << c.name;
         EXPECT_EQ(row.runsToDecide, 0u);
         EXPECT_NE(CompareContext::unsure(comparison).find("held back by the readings' 2 digits"),
                   std::string::npos)
             << CompareContext::unsure(comparison);
      }
   }
   // Of full precision nothing is open.
   const std::vector<Readings> exact = Draws(3).runs(6, 0.01);
   EXPECT_EQ(Comparison(exact, exact, {}).row(0, PureC, 3).resolutionPercent, 0);
   EXPECT_EQ(Comparison(exact, exact, {}).printedDigits(), 0);
}

TEST(VecsumPaired, ADriftStopsTheGateOfRunsTakenOneSideAfterTheOther) {
   // NEW's ten runs grow 0% to 3% slower; nothing else changed.
   Draws draws(67);
   const std::vector<Readings> base = draws.runs(10, 0.002);
   std::vector<double> drift;
   for (int r = 0; r < 10; ++r)
      drift.push_back(1 + 0.03 * r / 9);
   const std::vector<Readings> fresh = shifted(draws.runs(10, 0.002), drift);
   const Comparison apart(base, fresh, {});
   ASSERT_EQ(apart.drifts().size(), 1u);
   const GateLines gate = GateLines::of(apart, 0);
   EXPECT_EQ(gate.status, 4);
   ASSERT_EQ(gate.lines.size(), 1u);
   EXPECT_EQ(gate.lines[0].rfind("could not judge: the 10 NEW runs grow slower over their order "
                                 "(Kendall tau 1, p = ",
                                 0),
             0u)
       << gate.lines[0];
   EXPECT_NE(gate.lines[0].find("take them interleaved (compare --run), or judge them as they "
                                "are with --allow-drift"),
             std::string::npos);
   // Told it may, the gate judges: the drift makes NEW look slower.
   EXPECT_EQ(Comparison(base, fresh, {2, 0.05, false, true}).gate(0).status, 3);
   // Interleaved, the drift is the machine's and falls on both sides: the
   // gate judges.
   EXPECT_NE(Comparison(base, fresh, {2, 0.05, true}).gate(0).status, 4);
}

TEST(VecsumPaired, WholeRunShiftsOfAFewPercentAreNoSlowRun) {
   // Six runs; one strays by 16% in every cell, far beyond the others' 1 to
   // 2% (6.5 robust standard deviations): a shift of the machine's state,
   // not a busy moment; 1.5 times slower is one.
   struct Case {
      double stray;
      bool slow;
   };
   for (const Case c : {Case{0.15, false}, Case{std::log(1.5), true}}) {
      std::vector<std::vector<double>> logs;
      for (const double value : {0.0, 0.01, -0.01, 0.02, -0.02, c.stray})
         logs.push_back(std::vector<double>(36, value));
      const std::vector<RunChecks::SlowRun> slow = RunChecks::slowRuns(logs);
      ASSERT_EQ(slow.size(), c.slow ? 1u : 0u) << c.stray;
      if (c.slow) {
         EXPECT_EQ(slow[0].run, 5u);
         EXPECT_NEAR(slow[0].percent, 100 * std::expm1(std::log(1.5) - 0.005), 1e-9);
      }
   }
}

// Saved readings of `runs` in the file `name` of `scratch`.
std::string save(const ScratchDirectory& scratch, const std::string& name,
                 const std::vector<Readings>& runs) {
   std::ostringstream out;
   SavedReadings::write(out, runs);
   return scratch.write(name, out.str());
}

TEST(VecsumPairedProgram, TheGateNamesTheDriftAndTheDigitsAndTheContextThePairing) {
   ScratchDirectory scratch;
   Draws draws(71);
   std::vector<double> drift;
   for (int r = 0; r < 10; ++r)
      drift.push_back(1 + 0.03 * r / 9);
   save(scratch, "base.txt", draws.runs(10, 0.002));
   save(scratch, "drift.txt", shifted(draws.runs(10, 0.002), drift));
   const ProgramRun stopped(
       {VECSUM_REPORT, "compare", "--fail-slower", "0", "base.txt", "drift.txt"}, "",
       scratch.path());
   EXPECT_EQ(stopped.status, 4) << stopped.err;
   const std::vector<std::string> lines = Samples::lines(stopped.err);
   ASSERT_EQ(lines.size(), 2u) << stopped.err;
   EXPECT_EQ(lines[0].rfind("vecsum-report compare: warning: the 10 NEW runs grow slower", 0), 0u);
   EXPECT_EQ(lines[1].rfind("vecsum-report compare: could not judge: the 10 NEW runs grow slower "
                            "over their order",
                            0),
             0u)
       << lines[1];
   EXPECT_EQ(Samples::contextValue(stopped.out, "pairing"),
             "unpaired: the runs of each side as independent samples");
   const ProgramRun allowed(
       {VECSUM_REPORT, "compare", "--fail-slower", "0", "--allow-drift", "base.txt", "drift.txt"},
       "", scratch.path());
   EXPECT_EQ(allowed.status, 3) << allowed.err;
   const ProgramRun misplaced(
       {VECSUM_REPORT, "compare", "--allow-drift=yes", "base.txt", "drift.txt"}, "",
       scratch.path());
   EXPECT_EQ(misplaced.status, 2);

   // Reports of vecsum-bench, 1.2e+06 in every cell of both (their CPU
   // times differ, so that no run is given twice): every row is held back
   // by the digits, and the gate says so.
   std::string reports[2];
   for (int side = 0; side < 2; ++side)
      for (int r = 0; r < 6; ++r) {
         BenchmarkResults results = Samples::plain();
         for (int sum = 0; sum < Layout::sumCount; ++sum)
            for (int style = 0; style < Layout::styleCount; ++style)
               for (int size = 0; size < Layout::sizeCount; ++size)
                  results.cycles[sum][style][size] = 1.2e6L;
         results.cpuTime[0][0][0] = 1 + side + r / 10.0L;
         reports[side] += Samples::report(results);
      }
   scratch.write("a.txt", reports[0]);
   scratch.write("b.txt", reports[1]);
   const ProgramRun coarse({VECSUM_REPORT, "compare", "--fail-slower", "5", "a.txt", "b.txt"}, "",
                           scratch.path());
   EXPECT_EQ(coarse.status, 0) << coarse.err;
   EXPECT_EQ(coarse.err, "vecsum-report compare: warning: readings of 2 digits leave the ratios of "
                         "37 rows open by more than the limit of 5% alone: the gate finds a "
                         "slowdown there only once it is that much larger; take the runs with "
                         "compare --run, or compare saved readings (--save), which are exact\n");
   const std::vector<std::string> table = Samples::rows(coarse.out);
   ASSERT_EQ(table.size(), 38u);
   for (std::size_t i = 1; i < table.size(); ++i)
      EXPECT_EQ(Samples::fields(table[i])[11], "unsure") << table[i];
   const ProgramRun markdown({VECSUM_REPORT, "compare", "--markdown", "a.txt", "b.txt"}, "",
                             scratch.path());
   EXPECT_EQ(markdown.out.substr(0, markdown.out.find('\n')),
             "0 of 36 cells slower, geometric mean 1 [0.92, 1.1]; 37 of 37 rows held back by "
             "readings of 2 digits, too coarse for the threshold of 2%: take the runs with "
             "compare --run, or compare saved readings (--save), which are exact")
       << markdown.out;
}

} // namespace
