// The rank tests of vecsum-report compare at the places where a slip of one
// factor or one comparison changes a result without changing its sign: the
// normal approximation of the U test pinned to its figures, the exact tied
// distribution of sides of unequal size, the slow-run rule at its scale and
// its fewest runs, the drift test's level and its tied normal path, and the
// signed-rank interval at a level that a count of sign patterns meets
// exactly. The expected figures are worked out from the formulas by hand (in
// double precision), not taken from the code.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "programs/vecsum-report/compare/CompareContext.h"
#include "programs/vecsum-report/compare/Comparison.h"
#include "programs/vecsum-report/statistics/MannWhitney.h"
#include "programs/vecsum-report/statistics/RunChecks.h"
#include "programs/vecsum-report/statistics/SignedRank.h"
#include "tests/programs/vecsum-report/Samples.h"

namespace {

using namespace vecsum;

TEST(VecsumRankEdges, TheNormalApproximationOfTheUTestIsPinned) {
   // Beyond 2500 pairs without ties, and beyond 400 with them: the normal
   // approximation, z = (|U - nm/2| - 1/2) / sd, the variance nm/12 ((N + 1)
   // - sum(t^3 - t) / (N (N - 1))); the interval's k = floor(nm/2 -
   // z(1 - alpha/2) sqrt(nm (N + 1) / 12)).
   struct Case {
      const char* name;
      std::vector<double> x, y;
      double u, p, low, high;
   };
   std::vector<double> x, y;
   for (int i = 0; i < 60; ++i) {
      x.push_back(i);
      y.push_back(i + 10.5);
   }
   // 0..59 against 10.5..69.5: U = 2375 of 3600, z = 574.5 / 190.53; k =
   // 1426, the differences j - i + 10.5 sorted: the 1426th is 3.5.
   // Fifteen 0s and fifteen 1s against fifteen 1s and fifteen 2s: U = 787.5
   // of 900, the ties 15, 30, 15 take sum(t^3 - t) = 33690 off; k = 317 of
   // the differences 0 (225 times), 1 (450) and 2 (225).
   std::vector<double> zerosOnes(15, 0.0), onesTwos(15, 1.0);
   zerosOnes.insert(zerosOnes.end(), 15, 1.0);
   onesTwos.insert(onesTwos.end(), 15, 2.0);
   const Case cases[] = {
       {"0..59 against 10.5..69.5", x, y, 2375, 0.0025668879435241797, 3.5, 17.5},
       {"0s and 1s against 1s and 2s", zerosOnes, onesTwos, 787.5, 5.8494350786873074e-08, 1, 1},
   };
   for (const Case& c : cases) {
      const MannWhitney test(c.x, c.y, 0.05);
      EXPECT_FALSE(test.exact()) << c.name;
      EXPECT_EQ(test.u(), c.u) << c.name;
      EXPECT_NEAR(test.p(), c.p, c.p * 1e-9) << c.name;
      EXPECT_EQ(test.low(), c.low) << c.name;
      EXPECT_EQ(test.high(), c.high) << c.name;
   }
}

TEST(VecsumRankEdges, TheExactTiedDistributionOfUnequalSidesIsThatOfTheSecond) {
   // {2} against {1, 2, 2}: mid-ranks 1, 3, 3, 3. BASE's one value is the 1
   // (NEW's 2·U = 6) or one of the three 2s (2·U = 2): NEW's observed 2·U of
   // 2 is the most likely, p = 1. Counted over the smaller side, BASE, the
   // counts must be turned round into NEW's.
   EXPECT_EQ(MannWhitney::tiedDistribution({2}, {1, 2, 2}),
             (std::vector<long double>{0, 0, 3, 0, 0, 0, 1}));
   const MannWhitney test({2}, {1, 2, 2}, 0.05);
   EXPECT_TRUE(test.exact());
   EXPECT_EQ(test.u(), 1);
   EXPECT_DOUBLE_EQ(test.p(), 1);
   EXPECT_DOUBLE_EQ(MannWhitney({1, 2, 2}, {2}, 0.05).p(), 1);
}

TEST(VecsumRankEdges, TheSlowRunRuleAtItsScaleAndItsFewestRuns) {
   // Six runs of one cell around 0 (their median absolute deviation 0.06,
   // so one robust standard deviation 1.4826 × 0.06) and a seventh `d` above:
   // slow from 3 robust standard deviations on, 0.267.
   struct Case {
      std::vector<double> logs;
      bool slow;
   };
   const auto runs = [](const std::vector<double>& values) {
      std::vector<std::vector<double>> logs;
      for (const double value : values)
         logs.push_back({value, value, value});
      return logs;
   };
   const Case cases[] = {
       // 0.24 / 0.06 = 4 deviations, but 2.7 robust standard deviations.
       {{-0.06, -0.06, 0, 0, 0.06, 0.06, 0.24}, false},
       {{-0.06, -0.06, 0, 0, 0.06, 0.06, 0.30}, true},
       // Three runs are the fewest that tell one apart: 0.5 against 0 and
       // 0.01 (one deviation 0.01).
       {{0, 0.01, 0.5}, true},
       {{0, 0.5}, false},
   };
   for (const Case& c : cases) {
      const std::vector<RunChecks::SlowRun> slow = RunChecks::slowRuns(runs(c.logs));
      ASSERT_EQ(slow.size(), c.slow ? 1u : 0u) << c.logs.size() << " runs, " << c.logs.back();
      if (c.slow) {
         EXPECT_EQ(slow[0].run, c.logs.size() - 1);
         EXPECT_NEAR(slow[0].percent, 100 * std::expm1(c.logs.back() - c.logs[c.logs.size() / 2]),
                     1e-9);
      }
   }
}

TEST(VecsumRankEdges, TheDriftTestsEachSideAtHalfAlpha) {
   // Seven NEW runs, every cell 1% slower a step, in an order with `k`
   // pairs out of place: of the 5040 orders of seven, 27 have at most 2 such
   // pairs (p = 54/5040 = 0.0107) and 76 at most 3 (p = 0.0302). Either side
   // is tested at alpha / 2, so that a drift line stands in at most alpha of
   // comparisons without one: 0.0302 is no drift at alpha 0.05.
   struct Case {
      std::vector<int> steps;
      bool drift;
   };
   const Case cases[] = {
       {{2, 1, 3, 4, 5, 7, 6}, true},
       {{2, 1, 4, 3, 5, 7, 6}, false},
   };
   std::vector<Readings> base;
   for (const int step : {4, 1, 7, 2, 6, 3, 5})
      base.push_back(Samples::perElement(1000, 1 + 0.01L * step, 1));
   for (const Case& c : cases) {
      std::vector<Readings> fresh;
      for (const int step : c.steps)
         fresh.push_back(Samples::perElement(1000, 1 + 0.01L * step, 1));
      const Comparison comparison(base, fresh, {2, 0.05, false});
      ASSERT_EQ(comparison.drifts().size(), c.drift ? 1u : 0u) << CompareContext::drift(comparison);
      if (c.drift) {
         EXPECT_EQ(comparison.drifts()[0].side, 1);
         EXPECT_NEAR(comparison.drifts()[0].p, 54.0 / 5040, 1e-12);
      }
   }
}

TEST(VecsumRankEdges, TheDriftTestOfTiedValuesTakesTheNormalApproximation) {
   // With ties: z = (|S| - 1) / sd, the variance (n(n-1)(2n+5) - sum t(t-1)(2t+5)) / 18.
   struct Case {
      std::vector<double> values;
      double tau, p;
   };
   const Case cases[] = {
       // S = 42 of 45 pairs, three pairs tied: variance (1250 - 3 · 18) / 18.
       {{1, 1, 2, 3, 3, 4, 5, 5, 6, 7}, 42.0 / 45, 0.00020565595274244048},
       // S = 18 of 28, two pairs tied.
       {{2, 1, 1, 3, 5, 4, 4, 6}, 18.0 / 28, 0.03266678750121418},
   };
   for (const Case& c : cases) {
      const RunChecks::Trend trend = RunChecks::trend(c.values);
      EXPECT_DOUBLE_EQ(trend.tau, c.tau);
      EXPECT_NEAR(trend.p, c.p, c.p * 1e-9);
   }
}

TEST(VecsumRankEdges, ASignedRankTailOfExactlyHalfAlphaGivesTheInterval) {
   // 1..6: P(T <= 0) = 1/64, exactly alpha / 2 at alpha 1/32, so the
   // interval is the smallest to the largest Walsh average; a hair below, none.
   const SignedRank atLevel({1, 2, 3, 4, 5, 6}, 1.0 / 32);
   EXPECT_EQ(atLevel.low(), 1);
   EXPECT_EQ(atLevel.high(), 6);
   EXPECT_TRUE(std::isnan(SignedRank({1, 2, 3, 4, 5, 6}, 1.0 / 32 * 0.999).low()));
   // Ten values: P(T <= 1) = 2/1024, alpha / 2 at alpha 1/256: k = 2, the
   // second smallest and second largest of the Walsh averages 1..10.
   const SignedRank ten({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 1.0 / 256);
   EXPECT_EQ(ten.low(), 1.5);
   EXPECT_EQ(ten.high(), 9.5);
}

} // namespace
