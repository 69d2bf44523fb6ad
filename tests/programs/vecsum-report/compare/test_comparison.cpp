// vecsum-report compare: the rank statistics against values worked out by
// hand, comparisons of synthetic runs with a known change, the verdicts, the
// regression gate and the refusal of unlike runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "programs/common/Format.h"
#include "programs/common/Layout.h"
#include "programs/common/statistics/Statistics.h"
#include "programs/vecsum-report/compare/CompareContext.h"
#include "programs/vecsum-report/compare/Comparison.h"
#include "programs/vecsum-report/compare/GateLines.h"
#include "programs/vecsum-report/compare/RowNote.h"
#include "programs/vecsum-report/input/SavedReadings.h"
#include "programs/vecsum-report/output/ContextLines.h"
#include "programs/vecsum-report/runs/Context.h"
#include "programs/vecsum-report/statistics/MannWhitney.h"
#include "programs/vecsum-report/statistics/RunChecks.h"
#include "programs/vecsum-report/statistics/SignedRank.h"
#include "programs/vecsum-report/summary/Summary.h"
#include "tests/programs/vecsum-report/Draws.h"
#include "tests/programs/vecsum-report/Samples.h"
#include "tests/support/Json.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ScratchDirectory.h"

namespace {

using namespace vecsum;

TEST(VecsumCompareStatistics, EveryEdgeOfALevelCountsAsReachingIt) {
   // 3 above 3: P(U <= 0) = 1/20 and p = 2/20. At alpha 0.1 the tail is
   // exactly alpha / 2 and p exactly alpha: the interval exists (the
   // smallest to the largest difference) and the level is reached.
   const MannWhitney atAlpha({1, 2, 3}, {4, 5, 6}, 0.1, 0.05);
   // Three against three values can be ranked in C(6,3) = 20 ways, equally likely without a
   // difference. Full separation is one of them in each direction, hence 2/20.
   EXPECT_DOUBLE_EQ(atAlpha.p(), 0.1);
   EXPECT_TRUE(atAlpha.reachable());
   // The interval runs over the nine differences between a value of the second sample and one of
   // the first: the smallest is 4 - 3 = 1, the largest 6 - 1 = 5.
   EXPECT_EQ(atAlpha.low(), 1);
   EXPECT_EQ(atAlpha.high(), 5);
   // The one-sided bound at exactly the tail's level 1/20.
   EXPECT_EQ(atAlpha.lower(), 1);
   // A little below, neither.
   const MannWhitney below({1, 2, 3}, {4, 5, 6}, 0.0999, 0.0499);
   // Half of 0.0999 is 0.04995, just under the smallest possible tail of 1/20. No pair of
   // differences can give that confidence, so the ends are NaN and not some wider guess.
   EXPECT_FALSE(below.reachable());
   EXPECT_TRUE(std::isnan(below.low()));
   EXPECT_TRUE(std::isnan(below.lower()));
   // 4 against 4 at a one-sided level of exactly 2/70: k = 2.
   const MannWhitney second({1, 2, 3, 4}, {5, 6, 7, 8}, 0.05, 2.0 / 70);
   // Of the C(8,4) = 70 rankings one has U = 0 and one U = 1, so P(U <= 1) is 2/70 and the bound
   // may move in to the second smallest difference. Sorted, the differences start 1, 2, 2, so the
   // bound is 2.
   EXPECT_EQ(second.lower(), 2);

   struct Case {
      const char* name;
      double low, high, p, threshold, alpha;
      Comparison::Verdict verdict;
   };
   // 25% is used because 1.25 and 0.75 are exact in binary. The neighbouring doubles then test the
   // comparison itself and not the rounding of the threshold.
   const double above = std::nextafter(1.25, 2.0), under = std::nextafter(0.75, 0.0);
   const Case cases[] = {
       {"low exactly at 1 + threshold", 1.25, 1.5, 0.01, 25, 0.05, Comparison::Unsure},
       {"low just above 1 + threshold", above, 1.5, 0.01, 25, 0.05, Comparison::Slower},
       {"high exactly at 1 - threshold", 0.5, 0.75, 0.01, 25, 0.05, Comparison::Unsure},
       {"high just below 1 - threshold", 0.5, under, 0.01, 25, 0.05, Comparison::Faster},
       {"p exactly alpha", 1.5, 2, 0.05, 25, 0.05, Comparison::Slower},
       {"p just above alpha", 1.5, 2, 0.0500001, 25, 0.05, Comparison::Unsure},
       {"interval exactly the threshold's", 0.75, 1.25, 0.9, 25, 0.05, Comparison::Same},
       {"interval just beyond it", 0.75, above, 0.9, 25, 0.05, Comparison::Unsure},
       {"interval just beyond it below", under, 1.25, 0.9, 25, 0.05, Comparison::Unsure},
       {"no interval", NAN, NAN, 0.01, 25, 0.05, Comparison::Unsure},
   };
   for (const Case& c : cases)
      EXPECT_EQ(Comparison::decide(c.low, c.high, c.p, c.threshold, c.alpha), c.verdict) << c.name;
   // The gate: a bound exactly at 1 + PCT / 100 does not fire.
   EXPECT_FALSE(Comparison::beyond(1.25, 25));
   // Only a bound strictly above the limit fires. The NaN of a missing bound does not fire either,
   // so the gate has to report such a row as not judged in some other way; the tests below pin
   // that.
   EXPECT_TRUE(Comparison::beyond(above, 25));
   EXPECT_FALSE(Comparison::beyond(NAN, 0));
}

TEST(VecsumCompareGate, ABuildOfNoCyclesCannotPass) {
   Draws draws(31);
   const std::vector<Readings> base = draws.runs(8, 0.01);
   // Every reading of NEW 0 cycles, or not a number: no row can be judged.
   for (const long double broken : {0.0L, static_cast<long double>(NAN), -1.0L}) {
      // Scaling each run by 0 makes every cell zero. The first cell then takes the value under
      // test, which leads to the same message whether it is 0, NaN or negative.
      std::vector<Readings> fresh = draws.runs(8, 0.01);
      for (std::size_t r = 0; r < fresh.size(); ++r)
         fresh = Samples::scaled(fresh, r, 0);
      for (Readings& run : fresh)
         run.results.cycles[0][0][0] = broken;
      const Comparison comparison(base, fresh, {});
      // 1000 is the largest limit the command line accepts. Even that must not let a build without
      // cycles through.
      for (const double limit : {0.0, 5.0, 1000.0}) {
         const GateLines gate = GateLines::of(comparison, limit);
         EXPECT_EQ(gate.status, 4) << limit;
         // 36 cells and the geometric mean, each with its own reason; the mean comes last.
         ASSERT_EQ(gate.lines.size(), 37u);
         EXPECT_EQ(gate.lines[0],
                   "could not judge vectors 2, style dynamic vectors, size 10: no cycles in run 1 "
                   "of NEW");
         EXPECT_EQ(gate.lines[36], "could not judge the geometric mean: no cell has readings of "
                                   "cycles above zero in every run");
      }
      EXPECT_EQ(Samples::verdicts(comparison, Comparison::Unsure), 36);
      EXPECT_EQ(comparison.meanCells(), 0);
   }

   // One cell of one run with no cycles: that cell cannot be judged, the
   // geometric mean takes the 35 others.
   std::vector<Readings> fresh = draws.runs(8, 0.01);
   // Indexes 2, 1, PureC and 4 are run 3, the sum of 10 vectors and size 2000 in the messages,
   // which count runs from one.
   fresh[2].results.cycles[1][PureC][4] = 0;
   const Comparison one(base, fresh, {});
   EXPECT_EQ(one.meanCells(), 35);
   EXPECT_TRUE(std::isfinite(one.geometricMean().ratio));
   EXPECT_TRUE(one.geometricMean().judged);
   EXPECT_EQ(RowNote::of(one, one.geometricMean()),
             "over the 35 of 36 cells whose readings are all above zero");
   const GateLines gate = GateLines::of(one, 5);
   EXPECT_EQ(gate.status, 4);
   EXPECT_EQ(gate.lines, (std::vector<std::string>{"could not judge vectors 10, style pure c, "
                                                   "size 2000: no cycles in run 3 of NEW"}));
   // A cell slower beyond the limit still fails as slower.
   fresh = draws.runs(8, 0.01, 0, OverloadedOps, 1, 1.2);
   fresh[2].results.cycles[1][PureC][4] = 0;
   const GateLines slower = GateLines::of(Comparison(base, fresh, {}), 5);
   // Status 3, a proven slowdown, wins over status 4, could not judge. Only the failing cell is
   // then listed, not the one without cycles.
   EXPECT_EQ(slower.status, 3);
   ASSERT_EQ(slower.lines.size(), 1u);
   EXPECT_EQ(slower.lines[0].rfind("a cell is slower by more than 5%: vectors 2, style overloaded "
                                   "ops., size 100, NEW / BASE at least ",
                                   0),
             0u)
       << slower.lines[0];
}

TEST(VecsumCompareGate, OneRunOrSixtyTheRuleForTooFewRunsIsTheSameForEachSide) {
   Draws draws(37);
   // A single BASE run is the extreme case of uneven sides: however many runs NEW has, nothing
   // shows whether that one run was typical.
   const std::vector<Readings> base = draws.runs(1, 0.01);
   for (const int runs : {40, 60}) {
      const Comparison comparison(base, draws.runs(runs, 0.01, -1, -1, -1, 1.10, true), {});
      const Comparison::Row& row = comparison.row(0, PureC, 3);
      // Exact, 2 / (runs + 1), with an interval, at 40 runs as at 60.
      EXPECT_TRUE(row.exact) << runs;
      // One value among runs + 1 can take runs + 1 ranks. NEW is 10% slower at 1% noise, so BASE
      // ranks lowest, one outcome out of that many, doubled for two sides: 2/41 at 40 runs, which
      // is already below 0.05.
      EXPECT_NEAR(row.p, 2.0 / (runs + 1), 1e-12) << runs;
      EXPECT_TRUE(std::isfinite(row.low)) << runs;
      // But one BASE run cannot be told from an outlier: never judged.
      EXPECT_EQ(row.verdict, Comparison::Unsure);
      // The p-value alone would pass, so it is the rule of at least 3 runs a side that keeps the
      // row from a verdict. The note names the short side.
      EXPECT_FALSE(row.judged);
      EXPECT_EQ(RowNote::of(comparison, row), "BASE has 1 run; each side needs at least 3");
      EXPECT_EQ(Samples::verdicts(comparison, Comparison::Unsure), 36);
      EXPECT_EQ(comparison.gate(5).status, 4);
      EXPECT_EQ(GateLines::of(comparison, 5).lines[0],
                "could not judge vectors 2, style dynamic vectors, size 10: BASE has 1 run; each "
                "side needs at least 3; the gate needs 6 runs a side");
   }
   // Three runs of BASE against 60: judged.
   const Comparison three(draws.runs(3, 0.01), draws.runs(60, 0.01, -1, -1, -1, 1.10, true), {});
   // Three runs are the least that rule allows. The large other side makes up for them, and both
   // the verdicts and the gate can decide.
   EXPECT_EQ(Samples::verdicts(three, Comparison::Slower), 36);
   EXPECT_EQ(three.gate(5).status, 3);
}

TEST(VecsumCompareGate, FiveRunsASideAreTooFewForTheGateSixAreEnough) {
   Draws draws(41);
   // Five against five has C(10,5) = 252 rankings. Full separation gives a two-sided p of about
   // 0.008, enough for a verdict at 0.05, while the gate shares its 0.05 among 37 rows and needs a
   // one-sided tail of about 0.00135.
   const Comparison five(draws.runs(5, 0.01), draws.runs(5, 0.01, -1, -1, -1, 1.5, true), {});
   // The verdicts are reached (p = 2/252)...
   EXPECT_EQ(Samples::verdicts(five, Comparison::Slower), 36);
   // ... but no bound at confidence 1 - 0.05 / 37 (1/252 is above 0.00135).
   const GateLines gate = GateLines::of(five, 5);
   EXPECT_EQ(gate.status, 4);
   ASSERT_EQ(gate.lines.size(), 37u);
   EXPECT_EQ(gate.lines[5], "could not judge vectors 2, style dynamic vectors, size 5000: 5 and 5 "
                            "runs are too few for the gate's bound at confidence 1 - alpha / 37; "
                            "it needs 6 runs a side");
   // Six against six has C(12,6) = 924 rankings, and 1/924 is about 0.0011, the first to fall
   // below the gate's level.
   EXPECT_EQ(five.gateRunsNeeded(), 6u);
   // Three runs a side: no verdict either.
   const GateLines three = GateLines::of(
       Comparison(draws.runs(3, 0.01), draws.runs(3, 0.01, -1, -1, -1, 1.5, true), {}), 5);
   // Three a side can at best reach p = 2/20 = 0.1. Four reach 2/70, about 0.029, which is why the
   // message names 4 runs for the verdict and 6 for the gate.
   EXPECT_EQ(three.status, 4);
   ASSERT_EQ(three.lines.size(), 37u);
   EXPECT_EQ(three.lines[0], "could not judge vectors 2, style dynamic vectors, size 10: 3 and 3 "
                             "runs cannot reach p <= 0.05; 4 runs a side can; the gate needs 6 "
                             "runs a side");
   const Comparison six(draws.runs(6, 0.01), draws.runs(6, 0.01, -1, -1, -1, 1.5, true), {});
   // The same 50% slowdown now fails the gate, with 37 lines because each cell and the geometric
   // mean exceed the limit.
   EXPECT_EQ(six.gate(5).status, 3);
   EXPECT_EQ(GateLines::of(six, 5).lines.size(), 37u);
   EXPECT_EQ(
       GateLines::of(six, 5).lines[36].rfind("the geometric mean is slower by more than 5%", 0),
       0u);
   // A slowdown of about 50% lies below a limit of 60%, so with enough runs this is a pass and not
   // a case of too little data.
   EXPECT_EQ(six.gate(60).status, 0);
}

TEST(VecsumCompareGate, SameOnlyWhereTheIntervalLiesWithinTheThreshold) {
   // 4% noise and 5 runs: intervals wider than 2% around no change are
   // `unsure`, with what they could detect and the runs that would decide.
   Draws draws(43);
   const Comparison noisy(draws.runs(5, 0.04), draws.runs(5, 0.04), {});
   EXPECT_EQ(Samples::verdicts(noisy, Comparison::Same), 0);
   // Two cells of 36 are left open for a chance finding, because runs without any change still
   // cross the 5% level now and then.
   EXPECT_GE(Samples::verdicts(noisy, Comparison::Unsure), 34);
   for (int size = 0; size < Layout::sizeCount; ++size) {
      const Comparison::Row& row = noisy.row(0, DynamicVectors, size);
      if (row.verdict != Comparison::Unsure)
         continue;
      // The band of `same` runs from 0.98 to 1.02, a factor of about 1.04 from end to end, so an
      // interval wider than that cannot lie within it.
      EXPECT_GT(row.high / row.low, 1.04);
      // The square root of high / low is the half width of the interval as a factor. The ratio has
      // to clear the 2% threshold by that much: with high / low = 1.21 the half width is 1.1, and
      // 1.02 * 1.1 - 1 gives 12.2%.
      EXPECT_NEAR(row.detectablePercent, 100 * (1.02 * std::sqrt(row.high / row.low) - 1), 1e-9);
      EXPECT_EQ(RowNote::of(noisy, row),
                "interval wider than the threshold; smallest detectable change " +
                    Format::number(row.detectablePercent, 2) + "%");
      // 0 stands for no number of runs to suggest. Where there is one, it must exceed the 5 runs
      // already taken, since those did not decide.
      if (row.runsToDecide != 0) {
         EXPECT_GT(row.runsToDecide, 5u);
      }
   }
   EXPECT_NE(CompareContext::unsure(noisy).find(" runs a side would decide"), std::string::npos)
       << CompareContext::unsure(noisy);
   // 0.2% noise and 8 runs: shown the same.
   const Comparison quiet(draws.runs(8, 0.002), draws.runs(8, 0.002), {});
   // At 0.2% noise the intervals fit inside the 2% threshold, so `same` is a positive finding and
   // not merely the absence of a difference.
   EXPECT_EQ(Samples::verdicts(quiet, Comparison::Same), 36);
   EXPECT_EQ(quiet.geometricMean().verdict, Comparison::Same);
   EXPECT_EQ(CompareContext::unsure(quiet), "none");
}

TEST(VecsumCompareGate, ARunSlowInAllCellsIsNamedAndTheVerdictsWithoutItGiven) {
   // 5 runs a side, NEW 10% slower everywhere, the third BASE run 30%
   // slower everywhere: it hides the change in every cell.
   Draws draws(47);
   std::vector<Readings> base = Samples::scaled(draws.runs(5, 0.01), 2, 1.3L);
   // Its own start time lets the message below prove that it quotes the slow run and not its
   // neighbours, which share the fixed time of the samples.
   base[2].taken = "2024-01-02T03:09:00Z";
   const std::vector<Readings> fresh = draws.runs(5, 0.01, -1, -1, -1, 1.10, true);
   const Comparison comparison(base, fresh, {});
   // The slow run ranks above all five NEW runs, which gives U = 5 where full separation would
   // give 0. Of the 252 rankings 19 have U <= 5, so p is about 2 * 19 / 252 = 0.15 and no cell
   // reaches a verdict.
   EXPECT_EQ(Samples::verdicts(comparison, Comparison::Slower), 0);
   ASSERT_EQ(comparison.slowRuns().size(), 1u);
   // Side 0 is BASE and `run` counts from zero; the text adds one and says run 3.
   EXPECT_EQ(comparison.slowRuns()[0].side, 0);
   EXPECT_EQ(comparison.slowRuns()[0].run, 2u);
   EXPECT_NEAR(comparison.slowRuns()[0].percent, 30, 2);
   ASSERT_NE(comparison.withoutSlowRuns(), nullptr);
   // Without that run 4 remain against 5, C(9,4) = 126 rankings, and full separation gives p =
   // 2/126, about 0.016. The comparison over all runs stays as it is; this second one stands
   // beside it.
   EXPECT_EQ(Samples::verdicts(*comparison.withoutSlowRuns(), Comparison::Slower), 36);
   EXPECT_EQ(comparison.withoutSlowRuns()->geometricMean().verdict, Comparison::Slower);
   const std::string text = CompareContext::slowRuns(comparison);
   EXPECT_EQ(text.rfind("run 3 of BASE (taken 2024-01-02T03:09:00Z) is slower in all cells by ", 0),
             0u)
       << text;
   EXPECT_NE(text.find("; without: 36 slower, geometric mean slower"), std::string::npos) << text;

   // With 7 runs a side the gate judges; it fails on the runs without the
   // slow one where it would not on all of them.
   base = Samples::scaled(draws.runs(7, 0.01), 4, 1.3L);
   // Seven runs leave six after the slow one is dropped, and six against seven still reach the
   // gate's level (1/1716 against 0.00135). With all seven the slow run brings U to 7 and the tail
   // to 45/3432, about 0.013, too much for the gate.
   const Comparison seven(base, draws.runs(7, 0.01, -1, -1, -1, 1.10, true), {});
   ASSERT_EQ(seven.slowRuns().size(), 1u);
   const GateLines gate = GateLines::of(seven, 5);
   EXPECT_EQ(gate.status, 3);
   ASSERT_FALSE(gate.lines.empty());
   EXPECT_NE(gate.lines.back().find("without the slow runs"), std::string::npos)
       << gate.lines.back();

   // Plain noise: no run is slow in all cells.
   for (std::uint64_t seed = 1; seed <= 10; ++seed) {
      Draws plain(seed);
      const Comparison none(plain.runs(5, 0.05), plain.runs(10, 0.05), {});
      EXPECT_TRUE(none.slowRuns().empty()) << seed << ": " << CompareContext::slowRuns(none);
      EXPECT_EQ(none.withoutSlowRuns(), nullptr);
   }
}

TEST(VecsumCompareGate, ADriftOverTheRunOrderIsWarnedAbout) {
   // NEW's runs grow 0% to 4% slower over the order they were taken in.
   Draws draws(53);
   const std::vector<Readings> base = draws.runs(10, 0.01);
   std::vector<Readings> fresh = draws.runs(10, 0.01);
   for (std::size_t r = 0; r < fresh.size(); ++r)
      fresh = Samples::scaled(fresh, r, 1 + 0.04L * r / 9);
   // The factors go in even steps from 1 for the first run to 1.04 for the tenth, against noise of
   // 1%. Only NEW is treated this way, so exactly one side may be reported.
   const Comparison comparison(base, fresh, {});
   ASSERT_EQ(comparison.drifts().size(), 1u);
   EXPECT_EQ(comparison.drifts()[0].side, 1);
   EXPECT_GT(comparison.drifts()[0].tau, 0.6);
   // All these runs carry the same start time, which says nothing about order, so their order in
   // the input is used.
   EXPECT_FALSE(comparison.drifts()[0].byTime);
   const std::string text = CompareContext::drift(comparison);
   EXPECT_EQ(text.rfind("the 10 NEW runs grow slower over their order (Kendall tau ", 0), 0u)
       << text;
   EXPECT_NE(text.find("; take the runs interleaved (compare --run) so that a drift falls on "
                       "both sides alike"),
             std::string::npos)
       << text;
   // The saved start times, where they differ, give the order: here the
   // reverse of the file's.
   for (std::size_t r = 0; r < fresh.size(); ++r)
      fresh[r].taken = "2024-01-02T03:" + std::to_string(59 - r) + ":00Z";
   // The third option says that the runs were taken interleaved. The first run now has minute 59
   // and the tenth minute 50, so in order of time the same readings grow faster and tau changes
   // its sign.
   const Comparison timed(base, fresh, {2, 0.05, true});
   ASSERT_EQ(timed.drifts().size(), 1u);
   EXPECT_TRUE(timed.drifts()[0].byTime);
   EXPECT_LT(timed.drifts()[0].tau, -0.6);
   EXPECT_NE(CompareContext::drift(timed).find("grow faster over their start times"),
             std::string::npos);
   // The advice to interleave would be pointless for runs that already are; the text says instead
   // why the drift does less harm here.
   EXPECT_NE(CompareContext::drift(timed).find("interleaved, the drift falls on both sides alike"),
             std::string::npos);
   // Without a drift, nothing to say.
   EXPECT_EQ(CompareContext::drift(Comparison(base, draws.runs(10, 0.01), {})), "none");
}

TEST(VecsumCompare, ATenPercentSlowdownInOneCellIsFound) {
   // 10 runs a side with 3% noise; "pure c" of 2 vectors at 515 is 10% slower.
   Draws draws(20261222);
   // Both sides come from one generator, one after the other, so their noise differs although the
   // seed fixes both. Swapping these two calls would change every figure below.
   const std::vector<Readings> base = draws.runs(10, 0.03);
   const std::vector<Readings> fresh = draws.runs(10, 0.03, 0, PureC, 3, 1.10);
   // These draws happen to trend over BASE's order (p = 0.02), which would
   // stop the gate (see ADriftStopsTheGate...): judged all the same here.
   const Comparison comparison(base, fresh, {2, 0.05, false, true});
   const Comparison::Row& slow = comparison.row(0, PureC, 3);
   EXPECT_EQ(slow.verdict, Comparison::Slower);
   EXPECT_GT(slow.low, 1.02);
   // The interval must hold the factor of 1.10 that was put in, and its lower end must clear the
   // threshold of 2%, or the verdict would be `unsure`.
   EXPECT_LE(slow.low, 1.10);
   EXPECT_GE(slow.high, 1.10);
   EXPECT_LT(slow.p, 0.05);
   EXPECT_TRUE(slow.exact);
   EXPECT_EQ(slow.baseRuns, 10u);
   // The medians carry the noise of ten runs each, so their quotient is only near 1.10. The
   // tolerance is wider than the noise of 3% for that reason.
   EXPECT_NEAR(slow.newMedian / slow.baseMedian, 1.10, 0.05);
   // Only that one is slower; the others stay within the noise: `same`
   // where their interval lies within 2%, `unsure` where it is wider.
   EXPECT_EQ(Samples::verdicts(comparison, Comparison::Slower), 1);
   // One chance `faster` is tolerated among the unchanged cells; a chance `slower` is not, because
   // the count above is exact for this seed.
   EXPECT_LE(Samples::verdicts(comparison, Comparison::Faster), 1);
   EXPECT_GE(Samples::verdicts(comparison, Comparison::Same) +
                 Samples::verdicts(comparison, Comparison::Unsure),
             34);
   // One cell in 36: the geometric mean moves by 1.1^(1/36).
   EXPECT_NEAR(comparison.geometricMean().ratio, std::pow(1.10, 1.0 / 36), 0.01);
   // And lies within its own interval, as every row's ratio does.
   EXPECT_LE(comparison.geometricMean().low, comparison.geometricMean().ratio);
   EXPECT_GE(comparison.geometricMean().high, comparison.geometricMean().ratio);
   // Its bound for the gate, at confidence 1 - 0.05 / 37, lies above 1 but
   // below the interval's lower end, and far below the 1.15 that a limit of
   // 15% asks.
   EXPECT_GT(slow.gateLow, 1);
   EXPECT_LT(slow.gateLow, slow.low);
   // At limit 0 the bound only has to lie above 1. At 15 it would have to lie above 1.15, and no
   // other row is far from 1, so the gate passes.
   EXPECT_EQ(comparison.gate(0).status, 3);
   EXPECT_EQ(comparison.gate(15).status, 0);
   EXPECT_EQ(GateLines::of(comparison, 0).lines.size(), 1u);
}

TEST(VecsumCompare, TwoDrawsOfTheSameRunsFlagAboutAlphaOfTheCells) {
   // 20 A/A comparisons of 10 runs a side: 720 cells in all, about 5% of
   // them below p = 0.05 (the exact test holds its level, a little under),
   // never most of one comparison; `slower` and `faster` need the interval
   // beyond the threshold as well and are rarer still.
   int flagged = 0, decided = 0, containOne = 0;
   // Each seed gives both sides of one comparison without any change. The seeds are fixed, so the
   // counts below are the same on each run of the test, and the wide limits leave room for a
   // change of the statistics and not for luck.
   for (std::uint64_t seed = 1; seed <= 20; ++seed) {
      Draws draws(seed);
      const std::vector<Readings> a = draws.runs(10, 0.03);
      const std::vector<Readings> b = draws.runs(10, 0.03);
      const Comparison comparison(a, b, {});
      int inThis = 0;
      for (int sum = 0; sum < Layout::sumCount; ++sum)
         for (int style = 0; style < Layout::styleCount; ++style)
            for (int size = 0; size < Layout::sizeCount; ++size) {
               const Comparison::Row& row = comparison.row(sum, style, size);
               inThis += row.p < 0.05;
               // Counts the cells whose interval holds the true ratio. An interval with NaN ends
               // would fail both comparisons and count as a miss.
               containOne += row.low <= 1 && 1 <= row.high;
            }
      // Nine is a quarter of the 36 cells, far more than the two or so expected in one comparison.
      EXPECT_LE(inThis, 9) << "seed " << seed;
      flagged += inThis;
      decided += Samples::verdicts(comparison, Comparison::Slower) +
                 Samples::verdicts(comparison, Comparison::Faster);
   }
   // 5% of 720 cells is 36. The upper limit is twice that; the lower one catches a test that
   // hardly ever finds anything.
   EXPECT_GE(flagged, 7);
   EXPECT_LE(flagged, 72);
   // A verdict needs p at or below alpha and the interval beyond the threshold, so there can be no
   // more verdicts than cells with a small p.
   EXPECT_LE(decided, flagged);
   EXPECT_LE(decided, 36);
   // The 95% intervals hold the true ratio of 1 about 95% of the time.
   EXPECT_GE(containOne, 648);
}

TEST(VecsumCompare, TheGeometricMeanRowFindsASlowdownOfEveryCell) {
   Draws draws(7);
   const std::vector<Readings> base = draws.runs(8, 0.02);
   // The negative indexes match no cell; it is the last argument that applies the factor to every
   // cell.
   const std::vector<Readings> fresh = draws.runs(8, 0.02, -1, -1, -1, 1.05, true);
   const Comparison comparison(base, fresh, {});
   const Comparison::Row& mean = comparison.geometricMean();
   // Averaging 36 cells reduces independent noise by a factor of 6, from 2% to about 0.33% per
   // run. That is why 5% in every cell stands out clearly in this row.
   EXPECT_NEAR(mean.ratio, 1.05, 0.01);
   EXPECT_LE(mean.low, 1.05);
   EXPECT_GE(mean.high, 1.05);
   EXPECT_EQ(mean.verdict, Comparison::Slower);
   EXPECT_EQ(mean.baseRuns, 8u);
   // Per run the geometric mean of 36 cells of noise 2%: under 1% of noise.
   EXPECT_LT(mean.baseNoise, 1);

   const Comparison same(base, draws.runs(8, 0.02), {});
   EXPECT_LE(same.geometricMean().low, 1);
   EXPECT_GE(same.geometricMean().high, 1);
   // The quiet mean fits its interval within the threshold, so it reaches `same` with only 8 runs.
   EXPECT_EQ(same.geometricMean().verdict, Comparison::Same);
}

TEST(VecsumCompare, VerdictsFollowTheThresholdAlphaAndTheNumberOfRuns) {
   struct Case {
      const char* name;
      int runs;
      double factor, threshold, alpha;
      Comparison::Verdict verdict;
   };
   // The smallest two-sided p decides the cases with few runs: 2/20 for 3 a side, 2/70 (0.029) for
   // 4 and 2/252 (0.008) for 5. So 4 runs suffice at alpha 0.05 but not at 0.01, where it takes 5.
   const Case cases[] = {
       {"10% slower", 6, 1.10, 2, 0.05, Comparison::Slower},
       {"10% faster", 6, 1 / 1.10, 2, 0.05, Comparison::Faster},
       {"10% slower within a threshold of 20%", 6, 1.10, 20, 0.05, Comparison::Same},
       {"10% faster within a threshold of 20%", 6, 1 / 1.10, 20, 0.05, Comparison::Same},
       {"3 runs a side", 3, 1.10, 2, 0.05, Comparison::Unsure},
       {"4 runs a side", 4, 1.10, 2, 0.05, Comparison::Slower},
       {"4 runs a side at alpha 0.01", 4, 1.10, 2, 0.01, Comparison::Unsure},
       {"5 runs a side at alpha 0.01", 5, 1.10, 2, 0.01, Comparison::Slower},
   };
   for (const Case& c : cases) {
      // Noise of 0.5%: the change stands out as soon as the test can tell.
      Draws draws(99);
      const std::vector<Readings> base = draws.runs(c.runs, 0.005);
      const std::vector<Readings> fresh = draws.runs(c.runs, 0.005, 1, DynamicVectors, 5, c.factor);
      // The options are given in the order threshold in percent, then alpha. A factor of 1/1.10 is
      // about 0.909, which lies inside the band from 0.8 to 1.2 of a 20% threshold and is
      // therefore `same`.
      const Comparison comparison(base, fresh, {c.threshold, c.alpha});
      const Comparison::Row& row = comparison.row(1, DynamicVectors, 5);
      EXPECT_EQ(row.verdict, c.verdict) << c.name << ": " << Comparison::name(row.verdict);
      // In this table the `unsure` cases all stem from too few runs, so the note can be pinned
      // word for word. Decided rows carry an empty note.
      if (c.verdict == Comparison::Unsure)
         EXPECT_EQ(RowNote::of(comparison, row),
                   std::to_string(c.runs) + " and " + std::to_string(c.runs) +
                       " runs cannot reach p <= " + Format::number(c.alpha) + "; " +
                       std::to_string(comparison.runsNeeded()) + " runs a side can")
             << c.name;
      else
         EXPECT_EQ(RowNote::of(comparison, row), "") << c.name;
   }
}

// Saved readings of `runs` in the file `name` of `scratch`.
std::string save(const ScratchDirectory& scratch, const std::string& name,
                 const std::vector<Readings>& runs) {
   // The readings go through the program's own writer, so these tests also cover its format being
   // read back. The name is relative, and the programs run with the scratch directory as their
   // working directory.
   std::ostringstream out;
   SavedReadings::write(out, runs);
   return scratch.write(name, out.str());
}

TEST(VecsumCompareProgram, OneRowPerCellThenTheGeometricMean) {
   ScratchDirectory scratch;
   Draws draws(3);
   save(scratch, "base.txt", draws.runs(10, 0.03));
   save(scratch, "new.txt", draws.runs(10, 0.03, 0, PureC, 3, 1.10));
   // The second argument is what the program gets on standard input, the third the directory it
   // runs in.
   const ProgramRun run({VECSUM_REPORT, "compare", "base.txt", "new.txt"}, "", scratch.path());
   ASSERT_EQ(run.status, 0) << run.err;
   EXPECT_EQ(run.err, "");
   const std::vector<std::string> table = Samples::rows(run.out);
   // One header, 36 cells and the row of the geometric mean; lines of context starting with "# "
   // are already removed.
   ASSERT_EQ(table.size(), 1 + 36 + 1u);
   const std::vector<std::string> header = Samples::fields(table[0]);
   const std::vector<std::string> named = {"vectors",   "style",       "size",       "base_runs",
                                           "new_runs",  "base_median", "new_median", "ratio",
                                           "ratio_low", "ratio_high",  "p_value",    "verdict"};
   // Only the first twelve columns are pinned here, so that columns added at the end do not break
   // this test. TheNewColumnsAndTheLinesUnderTheTable pins the rest.
   ASSERT_GE(header.size(), named.size());
   EXPECT_EQ(std::vector<std::string>(header.begin(), header.begin() + 12), named);
   int row = 1;
   for (int sum = 0; sum < Layout::sumCount; ++sum)
      for (int style = 0; style < Layout::styleCount; ++style)
         for (int size = 0; size < Layout::sizeCount; ++size) {
            // `row` moves on in this statement, so the messages below refer to row - 1.
            const std::vector<std::string> cells = Samples::fields(table[row++]);
            ASSERT_EQ(cells.size(), header.size()) << table[row - 1];
            EXPECT_EQ(cells[0], std::to_string(Layout::vectors[sum]));
            EXPECT_EQ(cells[1], Layout::styleName(style));
            EXPECT_EQ(cells[2], std::to_string(Layout::size(size)));
            EXPECT_EQ(cells[3], "10");
            EXPECT_EQ(cells[4], "10");
            const double ratio = std::stod(cells[7]);
            EXPECT_LE(std::stod(cells[8]), ratio);
            EXPECT_GE(std::stod(cells[9]), ratio);
            const bool slow = sum == 0 && style == PureC && size == 3;
            if (slow)
               EXPECT_EQ(cells[11], "slower") << table[row - 1];
            else
               EXPECT_NE(cells[11], "slower") << table[row - 1];
         }
   const std::vector<std::string> mean = Samples::fields(table[37]);
   EXPECT_EQ(std::vector<std::string>(mean.begin(), mean.begin() + 5),
             (std::vector<std::string>{"all", "geometric mean", "all", "10", "10"}));
   // Four runs a side are the fewest whose smallest p, 2/70, lies below the default alpha of 0.05.
   EXPECT_EQ(Samples::contextValue(run.out, "runs_needed"), "4");
   EXPECT_EQ(Samples::contextValue(run.out, "across"), "none");
   EXPECT_EQ(Samples::contextValue(run.out, "compiler"), "Test compiler 1.0");
   EXPECT_EQ(Samples::contextValue(run.out, "repetitions"), "1000");
   EXPECT_EQ(Samples::contextValue(run.out, "base"), "base.txt");

   // The same as one JSON document.
   const ProgramRun json({VECSUM_REPORT, "compare", "--json", "base.txt", "new.txt"}, "",
                         scratch.path());
   ASSERT_EQ(json.status, 0) << json.err;
   const Json document = Json::parse(json.out);
   EXPECT_EQ(document.keys(), (std::vector<std::string>{"context", "cells", "geometric_mean"}));
   EXPECT_EQ(document["context"]["repetitions"].type, Json::Number);
   EXPECT_EQ(document["context"]["runs_needed"].number, 4);
   ASSERT_EQ(document["cells"].items.size(), 36u);
   // The JSON keys are the column names of the table, so each field can be looked up by its header
   // and compared with the cell. A new column that is missing from the JSON fails here without any
   // change to the test.
   for (std::size_t i = 0; i < 36; ++i) {
      const std::vector<std::string> cells = Samples::fields(table[i + 1]);
      const Json& cell = document["cells"][i];
      for (std::size_t column = 0; column < header.size(); ++column) {
         const Json& value = cell[header[column]];
         // The table gives p-values to four digits and the noise to three.
         if (value.type == Json::Number)
            EXPECT_NEAR(value.number, std::stod(cells[column]), 5e-3 * std::fabs(value.number))
                << header[column];
         else if (value.type == Json::Null)
            EXPECT_EQ(cells[column], "NA") << header[column];
         else if (value.type == Json::String)
            EXPECT_EQ(value.string, cells[column]) << header[column];
         else
            ADD_FAILURE() << header[column] << " is neither a number nor a string";
      }
   }
   // In JSON the mean also tells how many cells went into it; all 36 have readings above zero
   // here.
   EXPECT_EQ(document["geometric_mean"]["cells"].number, 36);
   EXPECT_EQ(Format::number(document["geometric_mean"]["ratio"].number), mean[7]);
}

TEST(VecsumCompareProgram, TooFewRunsAreUnsureAndSayHowManyAreNeeded) {
   ScratchDirectory scratch;
   Draws draws(5);
   save(scratch, "base.txt", draws.runs(3, 0.01));
   save(scratch, "new.txt", draws.runs(3, 0.01, -1, -1, -1, 1.5, true));
   const ProgramRun run({VECSUM_REPORT, "compare", "base.txt", "new.txt"}, "", scratch.path());
   ASSERT_EQ(run.status, 0) << run.err;
   const std::vector<std::string> table = Samples::rows(run.out);
   ASSERT_EQ(table.size(), 38u);
   // Starts after the header and includes the last row: the geometric mean of 3 runs a side is no
   // better founded than a cell. Even a slowdown of 50% must stay `unsure`.
   for (std::size_t i = 1; i < table.size(); ++i) {
      const std::vector<std::string> cells = Samples::fields(table[i]);
      EXPECT_EQ(cells[11], "unsure") << table[i];
      EXPECT_EQ(cells[15], "3 and 3 runs cannot reach p <= 0.05; 4 runs a side can") << table[i];
      // Column 8 is ratio_low. With 3 runs a side there is no interval at 95%, and the table says
      // NA instead of a number.
      EXPECT_EQ(cells[8], "NA");
   }
}

TEST(VecsumCompareProgram, TheGateFailsOnACellSlowerThanItsLimit) {
   ScratchDirectory scratch;
   Draws draws(11);
   save(scratch, "base.txt", draws.runs(8, 0.01));
   save(scratch, "new.txt", draws.runs(8, 0.01, 1, OverloadedOps, 0, 1.10));
   save(scratch, "faster.txt", draws.runs(8, 0.01, 1, OverloadedOps, 0, 0.5));
   struct Case {
      std::vector<std::string> arguments;
      int status;
   };
   // Without --fail-slower the status is 0 even though the cell is slower: a verdict alone does
   // not fail the program. The last case swaps the sides, which turns the 10% slowdown into a
   // speedup.
   const Case cases[] = {
       {{"base.txt", "new.txt"}, 0},
       {{"--fail-slower", "5", "base.txt", "new.txt"}, 3},
       // 10% slower, but 8 runs at 1% noise cannot show that it is more than
       // 9.5% slower: the gate takes the bound, not the estimate.
       {{"--fail-slower=9.5", "base.txt", "new.txt"}, 0},
       {{"--fail-slower", "15", "base.txt", "new.txt"}, 0},
       // The gate tests against its own limit, not the noise threshold.
       {{"--fail-slower", "5", "--threshold", "12", "base.txt", "new.txt"}, 3},
       {{"--fail-slower", "0", "base.txt", "faster.txt"}, 0},
       {{"--fail-slower", "0", "new.txt", "base.txt"}, 0},
   };
   for (const Case& c : cases) {
      std::vector<std::string> command = {VECSUM_REPORT, "compare"};
      command.insert(command.end(), c.arguments.begin(), c.arguments.end());
      const ProgramRun run(command, "", scratch.path());
      EXPECT_EQ(run.status, c.status) << c.arguments[0] << ' ' << c.arguments[1] << run.err;
      EXPECT_EQ(Samples::rows(run.out).size(), 38u) << "the table is written either way";
      // On failure the reason goes to standard error only, so the table on standard output can
      // still be processed.
      if (c.status == 3)
         EXPECT_EQ(run.err.rfind("vecsum-report compare: a cell is slower by more than ", 0), 0u)
             << run.err;
      else
         EXPECT_EQ(run.err, "");
   }
}

TEST(VecsumCompareProgram, MarkdownGivesTheAnswerFirstThenATableOfTheCells) {
   ScratchDirectory scratch;
   Draws draws(3);
   save(scratch, "base.txt", draws.runs(10, 0.03));
   save(scratch, "new.txt", draws.runs(10, 0.03, 0, PureC, 3, 1.10));
   // The same inputs are written as a table first; its cells serve as the expected values of the
   // Markdown, so no figure is repeated by hand here.
   const ProgramRun tsv({VECSUM_REPORT, "compare", "base.txt", "new.txt"}, "", scratch.path());
   const ProgramRun run({VECSUM_REPORT, "compare", "--markdown", "base.txt", "new.txt"}, "",
                        scratch.path());
   ASSERT_EQ(run.status, 0) << run.err;
   EXPECT_EQ(run.err, "");
   const std::vector<std::string> lines = Samples::lines(run.out);
   const std::vector<std::string> rows = Samples::rows(tsv.out);
   ASSERT_EQ(rows.size(), 38u);

   // The headline: the slower cells counted as the table counts them, and
   // the geometric mean with its interval as the last row gives it.
   std::size_t slower = 0;
   // Row 0 is the header and row 37 the geometric mean, which the headline does not count as a
   // cell.
   for (std::size_t r = 1; r < 37; ++r)
      slower += Samples::fields(rows[r])[11] == "slower";
   EXPECT_GE(slower, 1u);
   const std::vector<std::string> mean = Samples::fields(rows[37]);
   // Rounds a figure of the table to the three digits that Markdown shows. It goes through the
   // program's own Format, so both sides are written alike.
   const auto three = [](const std::string& figure) {
      return Format::number(std::stold(figure), 3);
   };
   ASSERT_GE(lines.size(), 2u);
   EXPECT_EQ(lines[0], std::to_string(slower) + " of 36 cells slower, geometric mean " +
                           three(mean[7]) + " [" + three(mean[8]) + ", " + three(mean[9]) + "]");
   EXPECT_EQ(lines[1], "");

   // The table: a header, its alignment row, 36 cells and the geometric mean,
   // five columns each, in the order of the TSV rows.
   std::size_t at = 0;
   while (at < lines.size() && lines[at].rfind("| cell |", 0) != 0)
      ++at;
   // Makes sure that the header, the alignment row, the 37 rows and at least one more line exist
   // before they are indexed.
   ASSERT_LT(at + 2 + 37, lines.size());
   EXPECT_EQ(lines[at], "| cell | base | new | ratio [95% interval] | verdict |");
   EXPECT_EQ(lines[at + 1], "|:---|---:|---:|:---|:---|");
   // Row r of the table stands at `at` + 1 + r: two lines lie before the first cell, and r counts
   // from one.
   for (std::size_t r = 1; r <= 37; ++r) {
      const std::string& line = lines[at + 1 + r];
      const std::vector<std::string> tsvRow = Samples::fields(rows[r]);
      // Five columns need six bars. A note that contained a bar of its own would break the table
      // and show up here.
      EXPECT_EQ(Samples::occurrences(line, "|"), 6u) << line;
      const std::string cell =
          r == 37 ? "geometric mean" : tsvRow[0] + " vectors, " + tsvRow[1] + ", " + tsvRow[2];
      // The verdict, in bold where it is found, and the note of the row.
      const std::string verdict =
          (tsvRow[11] == "slower" || tsvRow[11] == "faster" ? "**" + tsvRow[11] + "**"
                                                            : tsvRow[11]) +
          (tsvRow[15].empty() ? "" : " (" + tsvRow[15] + ")");
      EXPECT_EQ(line, "| " + cell + " | " + three(tsvRow[5]) + " | " + three(tsvRow[6]) + " | " +
                          three(tsvRow[7]) + " [" + three(tsvRow[8]) + ", " + three(tsvRow[9]) +
                          "] | " + verdict + " |");
   }
   EXPECT_EQ(lines[at + 2 + 36].rfind("| geometric mean |", 0), 0u);
   // The slowed cell is found and stands out.
   EXPECT_NE(run.out.find("| 2 vectors, pure c, 515 | "), std::string::npos);
   // Two styles of six sizes come before "pure c", and 515 is its fourth size, so the cell is
   // number 15 counted from zero after the two header lines.
   EXPECT_NE(lines[at + 2 + 2 * 6 + 3].find("| **slower** |"), std::string::npos)
       << lines[at + 2 + 2 * 6 + 3];

   // The context as a short list: the sides and the settings, not the
   // description of the methods.
   const std::string list = run.out.substr(run.out.find("\n- "));
   for (const char* item : {"\n- base: base.txt\n", "\n- new: new.txt\n", "\n- threshold_pct: 2\n",
                            "\n- base_runs: 10\n"})
      EXPECT_NE(list.find(item), std::string::npos) << item;
   EXPECT_EQ(list.find("\n- ratio: "), std::string::npos);

   // Too few runs: a warning in the list, and the count in the headline.
   save(scratch, "few-base.txt", draws.runs(2, 0.03));
   save(scratch, "few-new.txt", draws.runs(2, 0.03));
   // Two runs a side cannot decide anything, yet the program still succeeds and has to say so
   // where a reader will see it.
   const ProgramRun few({VECSUM_REPORT, "compare", "--markdown", "few-base.txt", "few-new.txt"}, "",
                        scratch.path());
   ASSERT_EQ(few.status, 0) << few.err;
   EXPECT_EQ(few.out.rfind("0 of 36 cells slower, geometric mean ", 0), 0u) << few.out;
   EXPECT_NE(few.out.find("\n- **warning:** unsure: 37 rows"), std::string::npos) << few.out;
   // Each warning once, in bold, and not again as a line of the context.
   EXPECT_EQ(Samples::occurrences(few.out, "a cell needs at least 4 runs a side for a verdict"), 1u)
       << few.out;
   EXPECT_NE(few.out.find("\n- **warning:** BASE has 2 runs and NEW 2: a cell needs at least 4 "
                          "runs a side for a verdict\n"),
             std::string::npos)
       << few.out;
   // The warnings have keys of their own in the context; they must not appear in the list under
   // those names as well.
   EXPECT_EQ(few.out.find("warning_"), std::string::npos) << few.out;

   const ProgramRun both({VECSUM_REPORT, "compare", "--markdown", "--json", "base.txt", "new.txt"},
                         "", scratch.path());
   // Two output formats at once are a wrong command line, status 2, and not a silent preference
   // for one of them.
   EXPECT_EQ(both.status, 2);
   EXPECT_EQ(both.err, "vecsum-report compare: choose one of --json and --markdown; try --help\n");
}

// Six runs whose cycles per element are `first`, `first` + 0.1, ... + 0.5
// (times style + 1, times 10 for 10 vectors) at a million repetitions, of no
// known origin: as saved readings, exact, or as reports of the benchmark,
// which print two digits. Their medians (of 1.1 to 1.6: 1.35), ratios and
// bounds have more digits than two.
std::string sixRuns(double first, bool report) {
   std::vector<Readings> runs(6);
   std::string reports;
   // Run 5 of a series that starts at 1.1 has 1.6 cycles per element. For "pure c" and 10 vectors
   // that makes 1.6 * 3 * 10 = 48, and at size 10 with a million repetitions 4.8e8 cycles.
   for (std::size_t r = 0; r < runs.size(); ++r) {
      for (int sum = 0; sum < Layout::sumCount; ++sum)
         for (int style = 0; style < Layout::styleCount; ++style)
            for (int size = 0; size < Layout::sizeCount; ++size) {
               const long double perElement =
                   (first + 0.1L * r) * (style + 1) * (sum == 0 ? 1 : 10);
               const long double cycles = perElement * 1e6L * Layout::size(size);
               runs[r].results.cycles[sum][style][size] = std::round(cycles);
               // The CPU time follows from the cycles at a fixed two billion per second, 0.24
               // seconds for 4.8e8 cycles, so that the two tables agree with each other.
               runs[r].results.cpuTime[sum][style][size] = cycles / 2e9L;
            }
      // A report holds a single run, so six reports one after the other make up the file.
      reports += Samples::report(runs[r].results);
   }
   if (report)
      return reports;
   std::ostringstream saved;
   SavedReadings::write(saved, runs);
   return saved.str();
}

TEST(VecsumCompareProgram, FiguresCarryNoMoreDigitsThanTheReadingsOfEitherSide) {
   ScratchDirectory scratch;
   // BASE covers 1.1 to 1.6 and NEW 1.7 to 2.2, so the sides are fully apart. The medians 1.35 and
   // 1.95 give a ratio of 1.4444..., which would fill any number of digits it was given.
   scratch.write("base-saved.txt", sixRuns(1.1, false));
   scratch.write("new-saved.txt", sixRuns(1.7, false));
   scratch.write("base-report.txt", sixRuns(1.1, true));
   scratch.write("new-report.txt", sixRuns(1.7, true));
   struct Case {
      const char* base;
      const char* fresh;
      std::size_t digits; // the most of any figure from the cycles
   };
   const Case cases[] = {
       {"base-saved.txt", "new-saved.txt", 6},
       {"base-report.txt", "new-report.txt", 2},
       // One side of two digits is enough: a ratio is known no better.
       {"base-saved.txt", "new-report.txt", 2},
       {"base-report.txt", "new-saved.txt", 2},
   };
   // The columns of the table that come from the cycles; p_value comes from
   // the ranks and keeps its digits.
   const std::vector<std::string> figures = {"base_median",   "new_median", "ratio",
                                             "ratio_low",     "ratio_high", "base_noise_pct",
                                             "new_noise_pct", "gate_low",   "detectable_pct"};
   for (const Case& c : cases) {
      const std::string what = std::string(c.base) + " against " + c.fresh;
      const ProgramRun tsv({VECSUM_REPORT, "compare", c.base, c.fresh}, "", scratch.path());
      ASSERT_EQ(tsv.status, 0) << what << ": " << tsv.err;
      const std::vector<std::string> table = Samples::rows(tsv.out);
      ASSERT_EQ(table.size(), 38u) << what;
      const std::vector<std::string> header = Samples::fields(table[0]);
      // An upper limit alone would also pass if figures were cut too short, so the largest number
      // of digits seen is kept and must reach the limit.
      std::size_t most = 0;
      for (std::size_t r = 1; r < table.size(); ++r) {
         const std::vector<std::string> cells = Samples::fields(table[r]);
         ASSERT_EQ(cells.size(), header.size()) << what << ": " << table[r];
         for (std::size_t column = 0; column < header.size(); ++column) {
            if (std::find(figures.begin(), figures.end(), header[column]) == figures.end() ||
                cells[column] == "NA")
               continue;
            const std::size_t digits = Samples::significantDigits(cells[column]);
            EXPECT_LE(digits, c.digits) << what << ": " << header[column] << " " << cells[column];
            most = std::max(most, digits);
         }
      }
      // The figures have the digits to lose: all of them are shown where
      // the readings carry them.
      EXPECT_EQ(most, c.digits) << what;

      // JSON gives the figures of the table, to as many digits.
      const ProgramRun json({VECSUM_REPORT, "compare", "--json", c.base, c.fresh}, "",
                            scratch.path());
      ASSERT_EQ(json.status, 0) << what << ": " << json.err;
      const Json document = Json::parse(json.out);
      for (std::size_t r = 1; r < table.size(); ++r) {
         const std::vector<std::string> cells = Samples::fields(table[r]);
         // The JSON has the mean in an object of its own and not as the last cell, so row 37 is
         // taken from there.
         const Json& row = r < 37 ? document["cells"][r - 1] : document["geometric_mean"];
         for (std::size_t column = 0; column < header.size(); ++column) {
            if (std::find(figures.begin(), figures.end(), header[column]) == figures.end() ||
                cells[column] == "NA")
               continue;
            // The figure of the table (which gives the noise and what is
            // detectable to three digits), and no more digits than it has.
            const double value = row[header[column]].number;
            EXPECT_NEAR(value, std::stod(cells[column]), 5e-3 * std::fabs(value))
                << what << ": " << header[column] << " of row " << r;
            // Rounding the value to the allowed digits must give back exactly the same double.
            // That holds only if the JSON was rounded before it was written, not merely shown
            // shorter.
            EXPECT_EQ(std::stod(Format::number(value, static_cast<int>(c.digits))), value)
                << what << ": " << header[column] << " of row " << r;
         }
      }

      // Markdown: three digits at the most, fewer where the readings carry
      // fewer, in the medians, the ratio and its interval.
      const ProgramRun markdown({VECSUM_REPORT, "compare", "--markdown", c.base, c.fresh}, "",
                                scratch.path());
      ASSERT_EQ(markdown.status, 0) << what << ": " << markdown.err;
      const std::size_t shown = std::min<std::size_t>(3, c.digits);
      std::size_t mostShown = 0, rows = 0;
      for (const std::string& line : Samples::lines(markdown.out)) {
         // Keeps the cell rows and the mean. The header is skipped by name, and the alignment row
         // starts with "|:" and does not match at all.
         if (line.rfind("| ", 0) != 0 || line.rfind("| cell |", 0) == 0)
            continue;
         ++rows;
         std::vector<std::string> columns;
         std::istringstream in(line);
         // Splitting at the bars gives an empty part before the first one, so the cell's name is
         // part 1 and the base, the new value and the ratio with its interval are parts 2 to 4.
         for (std::string column; std::getline(in, column, '|');)
            columns.push_back(column);
         ASSERT_GE(columns.size(), 5u) << line;
         for (std::size_t column = 2; column <= 4; ++column) {
            std::istringstream numbers(columns[column]);
            for (std::string figure; numbers >> figure;) {
               // The ratio column reads like "1.44 [1.06, 2]"; without the brackets and commas
               // each word is a plain figure.
               figure.erase(
                   std::remove_if(figure.begin(), figure.end(),
                                  [](char ch) { return ch == '[' || ch == ']' || ch == ','; }),
                   figure.end());
               const std::size_t digits = Samples::significantDigits(figure);
               EXPECT_LE(digits, shown) << what << ": " << line;
               mostShown = std::max(mostShown, digits);
            }
         }
      }
      EXPECT_EQ(rows, 37u) << what;
      EXPECT_EQ(mostShown, shown) << what;
      const std::string headline = Samples::lines(markdown.out).front();
      // 15 is the length of "geometric mean " with its space; the figure ends at the next space,
      // before the interval.
      const std::string mean = headline.substr(headline.find("geometric mean ") + 15);
      EXPECT_LE(Samples::significantDigits(mean.substr(0, mean.find(' '))), shown) << headline;

      // The chart names each ratio and its interval to four digits at most.
      const ProgramRun chart({VECSUM_REPORT, "compare", "--svg", "chart.svg", c.base, c.fresh}, "",
                             scratch.path());
      ASSERT_EQ(chart.status, 0) << what << ": " << chart.err;
      const std::string svg = scratch.read("chart.svg");
      // Each title: "...: ratio R (LOW to HIGH), p ...".
      const std::string mark = ": ratio ";
      std::size_t titles = 0, mostDrawn = 0;
      for (std::size_t at = svg.find(mark); at != std::string::npos;
           at = svg.find(mark, at + 1), ++titles) {
         // The length is measured from the start of the mark while the text begins after it, so
         // the piece runs a little past the closing bracket. That is why `high` is cut at the
         // bracket below.
         std::istringstream title(svg.substr(at + mark.size(), svg.find(')', at) - at));
         std::string ratio, low, to, high;
         title >> ratio >> low >> to >> high;
         EXPECT_EQ(to, "to") << what << ": " << title.str();
         for (const std::string& figure : {ratio, low.substr(1), high.substr(0, high.find(')'))}) {
            const std::size_t digits = Samples::significantDigits(figure);
            EXPECT_LE(digits, std::min<std::size_t>(4, c.digits)) << what << ": " << title.str();
            mostDrawn = std::max(mostDrawn, digits);
         }
      }
      // Each cell has one title of this form. Counting them makes sure that the loop above has
      // really checked something.
      EXPECT_EQ(titles, 36u) << what;
      EXPECT_EQ(mostDrawn, std::min<std::size_t>(4, c.digits)) << what;
   }
}

TEST(VecsumCompareProgram, TheGateExitsFourWhereItCannotJudge) {
   ScratchDirectory scratch;
   Draws draws(59);
   save(scratch, "five.txt", draws.runs(5, 0.01));
   save(scratch, "five-new.txt", draws.runs(5, 0.01, -1, -1, -1, 1.5, true));
   const ProgramRun five(
       {VECSUM_REPORT, "compare", "--fail-slower", "5", "five.txt", "five-new.txt"}, "",
       scratch.path());
   EXPECT_EQ(five.status, 4) << five.err;
   const std::vector<std::string> lines = Samples::lines(five.err);
   // The reasons for all 36 cells and the mean, one to a line, each with the program's name in
   // front.
   ASSERT_EQ(lines.size(), 37u) << five.err;
   EXPECT_EQ(lines[0], "vecsum-report compare: could not judge vectors 2, style dynamic vectors, "
                       "size 10: 5 and 5 runs are too few for the gate's bound at confidence 1 - "
                       "alpha / 37; it needs 6 runs a side");
   EXPECT_EQ(Samples::rows(five.out).size(), 38u) << "the table is written either way";
   // Without the gate, the comparison itself exits 0.
   const ProgramRun plain({VECSUM_REPORT, "compare", "five.txt", "five-new.txt"}, "",
                          scratch.path());
   EXPECT_EQ(plain.status, 0) << plain.err;
   EXPECT_EQ(plain.err, "");

   // A new build whose readings are all 0 cycles never passes: refused as
   // input (2) or not judged (4).
   std::vector<Readings> broken = draws.runs(8, 0.01);
   // Only the cycles are zeroed; the CPU times stay plausible, so nothing but the cycles can give
   // the broken build away.
   for (Readings& run : broken)
      for (int sum = 0; sum < Layout::sumCount; ++sum)
         for (int style = 0; style < Layout::styleCount; ++style)
            for (int size = 0; size < Layout::sizeCount; ++size)
               run.results.cycles[sum][style][size] = 0;
   save(scratch, "eight.txt", draws.runs(8, 0.01));
   save(scratch, "broken.txt", broken);
   const ProgramRun zero(
       {VECSUM_REPORT, "compare", "--fail-slower", "5", "eight.txt", "broken.txt"}, "",
       scratch.path());
   // Either status is accepted, because what matters is that the gate neither passes nor stays
   // silent.
   EXPECT_TRUE(zero.status == 2 || zero.status == 4) << zero.status << ": " << zero.err;
   EXPECT_NE(zero.err, "");
}

TEST(VecsumCompareProgram, TheNewColumnsAndTheLinesUnderTheTable) {
   ScratchDirectory scratch;
   Draws draws(61);
   // Run index 1 of BASE is made 30% slower, which the program reports as run 2. Six runs are
   // taken so that five remain without it, enough for the verdicts in the last column.
   save(scratch, "base.txt", Samples::scaled(draws.runs(6, 0.01), 1, 1.3L));
   save(scratch, "new.txt", draws.runs(6, 0.01, -1, -1, -1, 1.1, true));
   const ProgramRun run({VECSUM_REPORT, "compare", "base.txt", "new.txt"}, "", scratch.path());
   ASSERT_EQ(run.status, 0) << run.err;
   const std::vector<std::string> table = Samples::rows(run.out);
   ASSERT_EQ(table.size(), 38u);
   const std::vector<std::string> header = Samples::fields(table[0]);
   ASSERT_EQ(header.size(), 20u);
   EXPECT_EQ(std::vector<std::string>(header.begin() + 15, header.end()),
             (std::vector<std::string>{"note", "gate_low", "detectable_pct", "runs_to_decide",
                                       "verdict_without_slow_runs"}));
   for (std::size_t i = 1; i < table.size(); ++i) {
      const std::vector<std::string> cells = Samples::fields(table[i]);
      ASSERT_EQ(cells.size(), 20u) << table[i];
      // Column 16 is the gate's bound and column 8 the lower end of the 95% interval. The gate
      // asks for more confidence, so its bound must lie further down in each row.
      EXPECT_LT(std::stod(cells[16]), std::stod(cells[8])) << table[i];
      // Column 19 is the verdict without the slow run: five against six fully separated runs give
      // p = 2/462, about 0.004.
      EXPECT_EQ(cells[19], "slower") << table[i];
   }
   // Under the table: the unsure rows, the slow runs, the drift.
   const std::vector<std::string> lines = Samples::lines(run.out);
   // The order of the last three lines is fixed. A reader of the output finds them from the end,
   // however many lines of context come before the table.
   ASSERT_GE(lines.size(), 3u);
   EXPECT_EQ(lines[lines.size() - 3].rfind("# unsure: ", 0), 0u);
   EXPECT_EQ(lines[lines.size() - 2].rfind("# slow_runs: run 2 of BASE (taken "
                                           "2024-01-02T03:04:05Z) is slower in all cells by ",
                                           0),
             0u)
       << lines[lines.size() - 2];
   EXPECT_EQ(lines.back(), "# drift: none");
   EXPECT_EQ(Samples::contextValue(run.out, "gate_runs_needed"), "6");
   // The confidence is 100 * (1 - 0.05 / 37) = 99.8649.
   EXPECT_EQ(Samples::contextValue(run.out, "gate_confidence_pct"), "99.8649");

   // With the gate, the slow run is a warning on standard error.
   const ProgramRun gated({VECSUM_REPORT, "compare", "--fail-slower", "50", "base.txt", "new.txt"},
                          "", scratch.path());
   // The 10% slowdown lies below the limit of 50, so the gate passes. The slow run is then a
   // warning only and does not change the status.
   EXPECT_EQ(gated.status, 0) << gated.err;
   EXPECT_EQ(gated.err.rfind("vecsum-report compare: warning: run 2 of BASE", 0), 0u) << gated.err;
   EXPECT_EQ(Samples::lines(gated.err).size(), 1u) << gated.err;

   // JSON: the same new fields, and the lines under the table in the context.
   const ProgramRun json({VECSUM_REPORT, "compare", "--json", "base.txt", "new.txt"}, "",
                         scratch.path());
   ASSERT_EQ(json.status, 0) << json.err;
   const Json document = Json::parse(json.out);
   EXPECT_EQ(document["cells"][0]["verdict_without_slow_runs"].string, "slower");
   EXPECT_EQ(document["cells"][0]["gate_low"].type, Json::Number);
   EXPECT_EQ(document["context"]["drift"].string, "none");
   EXPECT_EQ(document["geometric_mean"]["cells"].number, 36);
}

TEST(VecsumCompareProgram, UnlikeRunsAreRefusedUnlessComparedAcross) {
   ScratchDirectory scratch;
   struct Key {
      const char* key;
      // The lambdas capture nothing and so convert to plain function pointers; each one changes a
      // single key, which leaves only one reason for a refusal.
      void (*change)(Readings&);
      const char* base;
      const char* other;
   };
   const Key keys[] = {
       {"processor", [](Readings& r) { r.processor = "Other processor"; }, "Test processor",
        "Other processor"},
       {"compiler", [](Readings& r) { r.compiler = "Other compiler 2"; }, "Test compiler 1.0",
        "Other compiler 2"},
       {"flags", [](Readings& r) { r.flags = "-O2"; }, "-O3", "-O2"},
       {"repetitions", [](Readings& r) { r.repetitions = 500; }, "1000", "500"},
   };
   Draws draws(13);
   const std::vector<Readings> base = draws.runs(4, 0.01);
   save(scratch, "base.txt", base);
   for (const Key& key : keys) {
      std::vector<Readings> other = draws.runs(4, 0.01);
      for (Readings& run : other)
         key.change(run);
      save(scratch, "other.txt", other);
      const std::string values = std::string(": BASE \"") + key.base + "\", NEW \"" + key.other +
                                 "\"; compare across it with --across " + key.key + "\n";
      // Refusal comes before any output: status 2, nothing on standard output and one line that
      // names the key, both values and the option that allows the comparison.
      const ProgramRun refused({VECSUM_REPORT, "compare", "base.txt", "other.txt"}, "",
                               scratch.path());
      EXPECT_EQ(refused.status, 2) << key.key;
      EXPECT_EQ(refused.out, "");
      EXPECT_EQ(refused.err,
                std::string("vecsum-report compare: BASE and NEW differ in ") + key.key + values);

      // Named as the axis: compared, and both values in the context.
      const ProgramRun across(
          {VECSUM_REPORT, "compare", "--across", key.key, "base.txt", "other.txt"}, "",
          scratch.path());
      EXPECT_EQ(across.status, 0) << across.err;
      EXPECT_EQ(Samples::contextValue(across.out, "across"), key.key);
      EXPECT_EQ(Samples::contextValue(across.out, std::string("base_") + key.key), key.base);
      EXPECT_EQ(Samples::contextValue(across.out, std::string("new_") + key.key), key.other);
      // With an axis the single line of the key gives way to a base_ and a new_ line, since no one
      // value would be true for both sides.
      EXPECT_EQ(Samples::contextValue(across.out, key.key), "(none)");
      EXPECT_EQ(Samples::rows(across.out).size(), 38u);

      // Another key named does not excuse this one.
      const char* otherKey = std::string(key.key) == "flags" ? "compiler" : "flags";
      const ProgramRun wrongAxis(
          {VECSUM_REPORT, "compare", "--across", otherKey, "base.txt", "other.txt"}, "",
          scratch.path());
      EXPECT_EQ(wrongAxis.status, 2) << key.key;

      // Mixed within one input: never pooled, even when named.
      std::vector<Readings> mixed = base;
      // Four runs of one kind and a single one of the other are enough to be refused. --across
      // allows a difference between the sides, not within one of them.
      mixed.push_back(other.front());
      save(scratch, "mixed.txt", mixed);
      const ProgramRun pooled(
          {VECSUM_REPORT, "compare", "--across", key.key, "mixed.txt", "base.txt"}, "",
          scratch.path());
      EXPECT_EQ(pooled.status, 2);
      EXPECT_EQ(pooled.out, "");
      EXPECT_EQ(pooled.err,
                std::string("vecsum-report compare: the runs of BASE (mixed.txt) differ "
                            "in ") +
                    key.key + ": \"" + key.base + "\" and \"" + key.other +
                    "\"; only runs alike in processor, compiler, flags or repetitions "
                    "are pooled\n");
      // The mixed runs arrive on standard input here, which the message has to name in words
      // because there is no file name.
      const ProgramRun pooledNew({VECSUM_REPORT, "compare", "base.txt", "-"},
                                 scratch.read("mixed.txt"), scratch.path());
      EXPECT_EQ(pooledNew.status, 2);
      EXPECT_NE(pooledNew.err.find("the runs of NEW (standard input) differ in"), std::string::npos)
          << pooledNew.err;

      // The plain summary refuses them the same way.
      const ProgramRun summary({VECSUM_REPORT, "mixed.txt"}, "", scratch.path());
      EXPECT_EQ(summary.status, 2);
      EXPECT_EQ(summary.out, "");
      EXPECT_EQ(summary.err, std::string("vecsum-report: the runs differ in ") + key.key + ": \"" +
                                 key.base + "\" and \"" + key.other +
                                 "\"; summarise them apart, or compare them with vecsum-report "
                                 "compare, or pool them with --across " +
                                 key.key + "\n");
      // Each file is uniform on its own; only pooling the two brings the difference in, so the
      // check must look at the runs of all inputs together.
      const ProgramRun twoFiles({VECSUM_REPORT, "--json", "base.txt", "other.txt"}, "",
                                scratch.path());
      EXPECT_EQ(twoFiles.status, 2);
      EXPECT_EQ(twoFiles.out, "");
   }
   // Runs alike in every key are pooled, and repetitions stay a number.
   save(scratch, "more.txt", draws.runs(4, 0.01));
   const ProgramRun alike({VECSUM_REPORT, "--json", "base.txt", "more.txt"}, "", scratch.path());
   ASSERT_EQ(alike.status, 0) << alike.err;
   const Json document = Json::parse(alike.out);
   // 4 runs from each file. The repetitions remain a JSON number because all runs agree on one
   // value.
   EXPECT_EQ(document["context"]["runs"].number, 8);
   EXPECT_EQ(document["context"]["repetitions"].type, Json::Number);
   EXPECT_EQ(document["context"]["repetitions"].number, 1000);
}

TEST(VecsumCompareProgram, WrongCommandLinesAreNamedInOneLine) {
   ScratchDirectory scratch;
   save(scratch, "base.txt", Draws(1).runs(4, 0.01));
   struct Case {
      std::vector<std::string> arguments;
      const char* message;
   };
   // Most cases name files or programs that are not there, such as x and y. The message about the
   // options proves that the arguments are checked before anything is opened or started.
   const Case cases[] = {
       {{"base.txt"}, "compare needs two inputs, BASE and NEW, found 1"},
       {{"base.txt", "base.txt", "base.txt"}, "compare needs two inputs, BASE and NEW, found 3"},
       {{"--across", "speed", "base.txt", "base.txt"},
        "--across needs one or more of processor, compiler, flags, repetitions, label or binary, "
        "separated by commas, found \"speed\""},
       {{"--across", "compiler,", "base.txt", "base.txt"},
        "--across needs one or more of processor, compiler, flags, repetitions, label or binary, "
        "separated by commas, found \"\""},
       {{"--alpha", "0.9", "base.txt", "base.txt"},
        "--alpha needs a decimal number from 0.0001 to 0.5, found \"0.9\""},
       {{"--threshold", "-1", "base.txt", "base.txt"},
        "--threshold needs a decimal number from 0 to 100, found \"-1\""},
       {{"--fail-slower", "base.txt", "base.txt"},
        "--fail-slower needs a decimal number from 0 to 1000, found \"base.txt\""},
       {{"--base", "x", "base.txt", "base.txt"}, "--base goes with --run"},
       {{"--save-new", "x", "base.txt", "base.txt"}, "--save-new goes with --run"},
       {{"--run", "2", "--base", "x"}, "--run needs --base PROGRAM and --new PROGRAM"},
       {{"--run", "2", "--base", "x", "--new", "y", "base.txt"},
        "--run reads no BASE or NEW, found \"base.txt\""},
       {{"--run", "0", "--base", "x", "--new", "y"},
        "--run needs a whole number from 1 to 1000, found \"0\""},
       {{"--speed", "base.txt", "base.txt"}, "unknown option \"--speed\""},
       {{"-", "-"}, "BASE and NEW cannot both be standard input (-)"},
       {{"--run", "4", "--base", "x", "--new", "y", "--save-base", "r.txt", "--save-new", "r.txt"},
        "--save-base and --save-new name one file, \"r.txt\""},
       {{"--run", "4", "--base", "x", "--new", "y", "--save-new", "r.txt", "--svg", "r.txt"},
        "--save-new and --svg name one file, \"r.txt\""},
       // Fewer runs than a verdict needs, known before anything runs.
       {{"--run", "3", "--base", "x", "--new", "y"},
        "--run 3 is too few: a verdict needs at least 4 runs a side at --alpha 0.05"},
       {{"--run", "4", "--alpha", "0.01", "--base", "x", "--new", "y"},
        "--run 4 is too few: a verdict needs at least 5 runs a side at --alpha 0.01"},
       // Fewer than the gate's bounds need, likewise: the gate could only
       // end in "could not judge" after all the runs.
       {{"--run", "5", "--fail-slower", "5", "--base", "x", "--new", "y"},
        "--run 5 is too few for --fail-slower: the gate needs at least 6 runs a side at --alpha "
        "0.05 (its bounds are at confidence 1 - alpha / 37)"},
       {{"--run", "7", "--fail-slower", "0", "--alpha", "0.01", "--base", "x", "--new", "y"},
        "--run 7 is too few for --fail-slower: the gate needs at least 8 runs a side at --alpha "
        "0.01 (its bounds are at confidence 1 - alpha / 37)"},
       {{"--force", "base.txt", "base.txt"}, "--force goes with --run"},
       {{"--time-limit", "5", "base.txt", "base.txt"}, "--time-limit goes with --run"},
   };
   for (const Case& c : cases) {
      std::vector<std::string> command = {VECSUM_REPORT, "compare"};
      command.insert(command.end(), c.arguments.begin(), c.arguments.end());
      const ProgramRun run(command, "", scratch.path());
      EXPECT_EQ(run.status, 2) << c.message;
      EXPECT_EQ(run.out, "");
      // Wrong command lines end in the hint to --help. Errors about files, further down, do not,
      // since the usage text would not help there.
      EXPECT_EQ(run.err, std::string("vecsum-report compare: ") + c.message + "; try --help\n");
   }
   const ProgramRun help({VECSUM_REPORT, "compare", "--help"});
   EXPECT_EQ(help.status, 0);
   // Help that was asked for is a success and goes to standard output.
   EXPECT_EQ(help.out.rfind("usage: vecsum-report compare", 0), 0u);
   const ProgramRun missing({VECSUM_REPORT, "compare", "base.txt", "missing.txt"}, "",
                            scratch.path());
   EXPECT_EQ(missing.status, 2);
   EXPECT_EQ(missing.err,
             "vecsum-report compare: cannot open missing.txt: No such file or directory\n");
   // Opening a directory can succeed on some systems and fail only on reading, so it gets a
   // message of its own.
   const ProgramRun directory({VECSUM_REPORT, "compare", "base.txt", "."}, "", scratch.path());
   EXPECT_EQ(directory.status, 2);
   EXPECT_EQ(directory.err, "vecsum-report compare: cannot read .: it is a directory\n");
}

TEST(VecsumCompareProgram, TheChartHasARatioAndAnIntervalPerCell) {
   ScratchDirectory scratch;
   Draws draws(17);
   save(scratch, "base.txt", draws.runs(6, 0.02));
   save(scratch, "new.txt", draws.runs(6, 0.02, 0, DynamicVectors, 2, 1.2));
   const ProgramRun run({VECSUM_REPORT, "compare", "--svg", "chart.svg", "base.txt", "new.txt"}, "",
                        scratch.path());
   ASSERT_EQ(run.status, 0) << run.err;
   const std::string svg = scratch.read("chart.svg");
   // The chart is checked by counting its marked elements and not by comparing the whole text, so
   // layout and colours can change freely.
   const auto count = [&](const std::string& what) { return Samples::occurrences(svg, what); };
   EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
   // One panel for each sum, each with its line at ratio 1. The 36 cells are shared between the
   // two.
   EXPECT_EQ(count("<g class=\"panel\""), 2u);
   EXPECT_EQ(count("<line class=\"unity\""), 2u);
   EXPECT_EQ(count("<line class=\"interval\""), 36u);
   EXPECT_EQ(count("<circle class=\"ratio\""), 36u);
   EXPECT_EQ(count("data-verdict=\"slower\""), 1u);
   EXPECT_NE(svg.find("data-style=\"dynamic vectors\" data-size=\"510\" data-verdict=\"slower\""),
             std::string::npos);
   for (const char* text : {"addition of 2 vectors", "addition of 10 vectors", "geometric mean",
                            "BASE base.txt", "NEW new.txt", "95% interval"})
      EXPECT_NE(svg.find(text), std::string::npos) << text;

   const ProgramRun unwritable(
       {VECSUM_REPORT, "compare", "--svg", "no/such/dir/chart.svg", "base.txt", "new.txt"}, "",
       scratch.path());
   // The comparison is written all the same.
   EXPECT_EQ(unwritable.status, 1);
   EXPECT_EQ(unwritable.err, "vecsum-report compare: cannot write no/such/dir/chart.svg: No such "
                             "file or directory\n");
   EXPECT_NE(unwritable.out.find("\nall\tgeometric mean\tall\t6\t6\t"), std::string::npos);
}

} // namespace

// The charts name runs by their labels: the compare chart its sides (by
// their inputs where the runs have none), the summary chart its runs.
TEST(VecsumCompareProgram, TheChartsNameTheRunsByTheirLabels) {
   ScratchDirectory scratch;
   Draws draws(23);
   // Both declarators draw from the same generator, in this order, so the two sides have different
   // noise.
   std::vector<Readings> before = draws.runs(6, 0.02), after = draws.runs(6, 0.02);
   for (Readings& run : before)
      run.label = "before the change";
   for (Readings& run : after)
      run.label = "after";
   save(scratch, "before.txt", before);
   save(scratch, "after.txt", after);
   save(scratch, "plain.txt", draws.runs(6, 0.02));
   const struct {
      const char* base;
      const char* fresh;
      const char* baseName;
      // In the second pair only NEW has a label: each side falls back to its input's name on its
      // own.
      const char* freshName;
   } cases[] = {{"before.txt", "after.txt", "BASE before the change", "NEW after"},
                {"plain.txt", "after.txt", "BASE plain.txt", "NEW after"}};
   for (const auto& c : cases) {
      const ProgramRun chart({VECSUM_REPORT, "compare", "--svg", "chart.svg", c.base, c.fresh}, "",
                             scratch.path());
      ASSERT_EQ(chart.status, 0) << chart.err;
      const std::string svg = scratch.read("chart.svg");
      // The angle brackets tie the match to a complete piece of text, so a name with something
      // added before or after it would not pass.
      EXPECT_NE(svg.find(std::string(">") + c.baseName + "<"), std::string::npos) << c.baseName;
      EXPECT_NE(svg.find(std::string(">") + c.freshName + "<"), std::string::npos) << c.freshName;
   }
   const ProgramRun summary({VECSUM_REPORT, "--svg", "summary.svg", "before.txt"}, "",
                            scratch.path());
   ASSERT_EQ(summary.status, 0) << summary.err;
   // The two escaped bytes are the middle dot in UTF-8, which separates the label from the rest of
   // the title.
   EXPECT_NE(scratch.read("summary.svg").find(">before the change \xc2\xb7 6 runs of "),
             std::string::npos);
   const ProgramRun unlabelled({VECSUM_REPORT, "--svg", "plain.svg", "plain.txt"}, "",
                               scratch.path());
   ASSERT_EQ(unlabelled.status, 0) << unlabelled.err;
   // The text starts with the number of runs directly: without a label there must be no stray
   // separator in front.
   EXPECT_NE(scratch.read("plain.svg").find(">6 runs of "), std::string::npos);
}
