// The statistics of vecsum-report worked out by hand: the Mann-Whitney test
// and its intervals, the signed-rank intervals, the noise of a cell and the
// trend over the run order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "programs/common/statistics/Statistics.h"
#include "programs/vecsum-report/statistics/MannWhitney.h"
#include "programs/vecsum-report/statistics/RunChecks.h"
#include "programs/vecsum-report/statistics/SignedRank.h"

namespace {

using namespace vecsum;

const double none = std::numeric_limits<double>::quiet_NaN();

void expectSame(double actual, double expected, const std::string& what) {
   if (std::isnan(expected))
      EXPECT_TRUE(std::isnan(actual)) << what << ": " << actual;
   else
      EXPECT_NEAR(actual, expected, 1e-9) << what;
}

TEST(VecsumCompareStatistics, MannWhitneyOfSmallSamplesWorkedOutByHand) {
   struct Case {
      const char* name;
      std::vector<double> x, y;
      double u, p;
      bool exact;
      double shift, low, high;
      bool reachable;
   };
   const Case cases[] = {
       // All of y above all of x: one arrangement of 20 each way; too few
       // for an interval or a p below 0.05.
       {"3 above 3", {1, 2, 3}, {4, 5, 6}, 9, 2.0 / 20, true, 3, none, none, false},
       {"3 below 3", {4, 5, 6}, {1, 2, 3}, 0, 2.0 / 20, true, -3, none, none, false},
       // U = 6 of 9: P(U >= 6) = 7 / 20; differences -3 -1 -1 1 1 1 3 3 5.
       {"interleaved", {1, 3, 5}, {2, 4, 6}, 6, 0.7, true, 1, none, none, false},
       // 2 of 70 arrangements as extreme; P(U <= 0) = 1/70 <= 0.025 gives
       // k = 1: the smallest and the largest difference.
       {"4 above 4", {1, 2, 3, 4}, {5, 6, 7, 8}, 16, 2.0 / 70, true, 4, 1, 7, true},
       // Ties: U = 13 of 16; the exact permutation distribution of the
       // mid-ranks 1, 3, 3, 3, 5.5, 5.5, 7, 8 (counted out over the 70
       // choices of NEW's four) has 10 choices with U >= 13: p = 2 · 10 / 70,
       // where the normal approximation said 0.172. Differences -1, 0 (4
       // times), 1 (6), 2 (4), 3.
       {"ties", {1, 2, 2, 3}, {2, 3, 3, 4}, 13, 2.0 / 7, true, 1, -1, 3, true},
       {"no difference", {1, 2, 3, 4}, {1, 2, 3, 4}, 8, 1, true, 0, -3, 3, true},
   };
   for (const Case& c : cases) {
      const MannWhitney test(c.x, c.y, 0.05);
      EXPECT_EQ(test.u(), c.u) << c.name;
      EXPECT_NEAR(test.p(), c.p, 1e-12) << c.name;
      EXPECT_EQ(test.exact(), c.exact) << c.name;
      expectSame(test.shift(), c.shift, std::string(c.name) + " shift");
      expectSame(test.low(), c.low, std::string(c.name) + " low");
      expectSame(test.high(), c.high, std::string(c.name) + " high");
      EXPECT_EQ(test.reachable(), c.reachable) << c.name;
   }
}

TEST(VecsumCompareStatistics, MannWhitneyDistributionAndRunsNeeded) {
   EXPECT_EQ(MannWhitney::distribution(3, 3),
             (std::vector<long double>{1, 1, 2, 3, 3, 3, 3, 2, 1, 1}));
   EXPECT_EQ(MannWhitney::distribution(1, 2), (std::vector<long double>{1, 1, 1}));
   EXPECT_EQ(MannWhitney::distribution(2, 2), (std::vector<long double>{1, 1, 2, 1, 1}));
   EXPECT_DOUBLE_EQ(MannWhitney::smallestP(4, 4), 2.0 / 70);
   EXPECT_DOUBLE_EQ(MannWhitney::smallestP(10, 10), 2.0 / 184756);
   EXPECT_DOUBLE_EQ(MannWhitney::smallestP(3, 3), 0.1);
   EXPECT_DOUBLE_EQ(MannWhitney::smallestP(0, 5), 1);
   // 2 / C(2n, n) below alpha: 0.1 at 3, 0.0286 at 4, 0.0079 at 5.
   struct Need {
      double alpha;
      std::size_t runs;
   };
   // A p-value of exactly alpha reaches it: 3 runs a side at alpha 0.1.
   for (const Need need :
        {Need{0.05, 4}, Need{0.01, 5}, Need{0.2, 3}, Need{0.1, 3}, Need{0.0999, 4}, Need{0.5, 2}})
      EXPECT_EQ(MannWhitney::runsNeeded(need.alpha), need.runs) << need.alpha;
}

TEST(VecsumCompareStatistics, MannWhitneyOfLargeSamplesUsesTheNormalApproximation) {
   std::vector<double> x, y;
   for (int i = 0; i < 60; ++i) {
      x.push_back(i);
      y.push_back(i + 10.5);
   }
   const MannWhitney test(x, y, 0.05);
   EXPECT_FALSE(test.exact());
   EXPECT_DOUBLE_EQ(test.shift(), 10.5);
   EXPECT_LT(test.low(), 10.5);
   EXPECT_GT(test.high(), 10.5);
   EXPECT_GT(test.low(), 0);
   EXPECT_LT(test.p(), 0.05);
   EXPECT_GT(test.p(), 1e-6);
   // The same samples against themselves: no shift, p of 1.
   const MannWhitney same(x, x, 0.05);
   EXPECT_DOUBLE_EQ(same.p(), 1);
   EXPECT_LT(same.low(), 0);
   EXPECT_GT(same.high(), 0);
}

TEST(VecsumCompareStatistics, SignedRankIntervalsWorkedOutByHand) {
   // 1..6: 21 Walsh averages from 1 to 6; P(T <= 0) = 1/64 <= 0.025, so the
   // interval is the smallest to the largest.
   const SignedRank six({1, 2, 3, 4, 5, 6}, 0.05);
   EXPECT_DOUBLE_EQ(six.estimate(), 3.5);
   EXPECT_DOUBLE_EQ(six.low(), 1);
   EXPECT_DOUBLE_EQ(six.high(), 6);
   // Five values: 2 / 32 above 0.05, no interval.
   const SignedRank five({1, 2, 3, 4, 5}, 0.05);
   EXPECT_DOUBLE_EQ(five.estimate(), 3);
   EXPECT_TRUE(std::isnan(five.low()));
   EXPECT_TRUE(std::isnan(five.high()));
   // Ten values, counted out over all 1024 sign patterns: k = 9.
   const SignedRank ten({0.8, -0.3, 1.9, 2.4, 0.1, 1.2, -0.7, 3.1, 0.6, 1.5}, 0.05);
   EXPECT_NEAR(ten.estimate(), 1.05, 1e-12);
   EXPECT_NEAR(ten.low(), 0.15, 1e-12);
   EXPECT_NEAR(ten.high(), 1.95, 1e-12);
   EXPECT_EQ(SignedRank::distribution(3), (std::vector<long double>{1, 1, 1, 2, 1, 1, 1}));
   // Many differences: the median and the sign-test interval. 3001 values
   // 0, 1, ..., 3000: k = floor(1500.5 - 1.96 · sqrt(3001) / 2) = 1446.
   std::vector<double> many;
   for (int i = 3000; i >= 0; --i)
      many.push_back(i);
   const SignedRank large(many, 0.05);
   EXPECT_DOUBLE_EQ(large.estimate(), 1500);
   EXPECT_DOUBLE_EQ(large.low(), 1445);
   EXPECT_DOUBLE_EQ(large.high(), 3000 - 1445);
   EXPECT_EQ(SignedRank::needed(0.05), 6u);
   EXPECT_EQ(SignedRank::needed(0.01), 8u);
   EXPECT_TRUE(std::isnan(SignedRank({}, 0.05).estimate()));
}

TEST(VecsumCompareStatistics, NoiseIsTheMedianAbsoluteDeviationInPercent) {
   struct Case {
      std::vector<long double> values;
      long double percent;
   };
   const Case cases[] = {{{1, 2, 3}, 50}, {{10, 10, 11, 9, 30}, 10}, {{4, 4, 4}, 0}, {{5}, 0}};
   for (const Case& c : cases)
      EXPECT_DOUBLE_EQ(Statistics(c.values).deviationPercent(), c.percent);
   EXPECT_TRUE(std::isnan(Statistics().deviationPercent()));
   EXPECT_TRUE(std::isnan(Statistics({0, 0}).deviationPercent()));
}

TEST(VecsumCompareStatistics, TiesTakeTheExactPermutationDistributionOfTheirMidRanks) {
   // The distribution of 2·U, counted by hand. 1, 2 | 2, 3: mid-ranks 1,
   // 2.5, 2.5, 4; NEW's two of them sum to 3.5 (twice), 5 (twice: 1 + 4 and
   // 2.5 + 2.5) or 6.5 (twice), U = R - 3: 0.5, 2, 3.5.
   EXPECT_EQ(MannWhitney::tiedDistribution({1, 2}, {2, 3}),
             (std::vector<long double>{0, 2, 0, 0, 2, 0, 0, 2, 0}));
   // All four tied: every choice gives U = 2.
   EXPECT_EQ(MannWhitney::tiedDistribution({1, 1}, {1, 1}),
             (std::vector<long double>{0, 0, 0, 0, 6, 0, 0, 0, 0}));
   // Without ties it is the distribution of U, at the even entries.
   EXPECT_EQ(MannWhitney::tiedDistribution({1, 2}, {3, 4}),
             (std::vector<long double>{1, 0, 1, 0, 2, 0, 1, 0, 1}));
   // The smaller side is the one counted over; the counts do not change.
   EXPECT_EQ(MannWhitney::tiedDistribution({2, 3}, {1, 2}),
             (std::vector<long double>{0, 2, 0, 0, 2, 0, 0, 2, 0}));
   // 1, 2, 2 | 2: mid-ranks 1, 3, 3, 3; NEW's one value is the 1 (U = 0)
   // or one of the three 2s (U = 2).
   EXPECT_EQ(MannWhitney::tiedDistribution({1, 2, 2}, {2}),
             (std::vector<long double>{1, 0, 0, 0, 3, 0, 0}));

   struct Case {
      const char* name;
      std::vector<double> x, y;
      double u, p;
   };
   const Case cases[] = {
       // P(U >= 3.5) = 2/6.
       {"two and two", {1, 2}, {2, 3}, 3.5, 2.0 / 3},
       // Ties within each side only: one choice of the 70 reaches U = 16.
       {"tied within the sides", {1, 1, 2, 2}, {3, 3, 4, 4}, 16, 2.0 / 70},
       // One value shared: U = 15.5 at most, reached with either 4 as NEW's,
       // so two choices of 70 in each tail.
       {"one value shared", {1, 2, 3, 4}, {4, 5, 6, 7}, 15.5, 4.0 / 70},
       // Mid-ranks 2.5 (four times), 5.5 (twice): NEW holds both 5.5 in 4
       // choices of 20 (U = 7.5, the most).
       {"mostly tied", {1, 1, 1}, {1, 2, 2}, 7.5, 8.0 / 20},
       // 5 and 6 values, counted out over the 462 choices: 49 with U >= 22.
       {"five and six", {1, 2, 2, 3, 5}, {2, 3, 3, 4, 4, 6}, 22, 98.0 / 462},
   };
   for (const Case& c : cases) {
      const MannWhitney test(c.x, c.y, 0.05);
      EXPECT_EQ(test.u(), c.u) << c.name;
      EXPECT_NEAR(test.p(), c.p, 1e-12) << c.name;
      EXPECT_TRUE(test.exact()) << c.name;
      // The same samples the other way round: the same p.
      EXPECT_NEAR(MannWhitney(c.y, c.x, 0.05).p(), c.p, 1e-12) << c.name;
   }
}

TEST(VecsumCompareStatistics, TheExactCountFollowsTheNumberOfPairs) {
   // One BASE run against 60 NEW runs above it: 61 arrangements, 2 as
   // extreme; exact, and with an interval (P(U <= 0) = 1/61 <= 0.025).
   std::vector<double> sixty, one = {0};
   for (int i = 1; i <= 60; ++i)
      sixty.push_back(i);
   const MannWhitney oneAgainstSixty(one, sixty, 0.05);
   EXPECT_TRUE(oneAgainstSixty.exact());
   EXPECT_NEAR(oneAgainstSixty.p(), 2.0 / 61, 1e-12);
   EXPECT_EQ(oneAgainstSixty.low(), 1);
   EXPECT_EQ(oneAgainstSixty.high(), 60);
   EXPECT_EQ(oneAgainstSixty.shift(), 30.5);
   EXPECT_TRUE(oneAgainstSixty.reachable());
   const MannWhitney sixtyAgainstOne(sixty, one, 0.05);
   EXPECT_TRUE(sixtyAgainstOne.exact());
   EXPECT_NEAR(sixtyAgainstOne.p(), 2.0 / 61, 1e-12);
   EXPECT_EQ(sixtyAgainstOne.high(), -1);

   struct Case {
      std::size_t n, m;
      bool tied, exact;
   };
   const Case cases[] = {{50, 50, false, true}, {1, 2500, false, true}, {51, 50, false, false},
                         {20, 20, true, true},  {1, 400, true, true},   {21, 20, true, false},
                         {100, 4, true, true},  {2, 1251, false, false}};
   for (const Case c : cases) {
      std::vector<double> x, y;
      for (std::size_t i = 0; i < c.n; ++i)
         x.push_back(static_cast<double>(i));
      for (std::size_t j = 0; j < c.m; ++j)
         y.push_back(static_cast<double>(j) + (c.tied ? 0 : 0.5));
      EXPECT_EQ(MannWhitney(x, y, 0.05).exact(), c.exact) << c.n << " x " << c.m;
   }
}

TEST(VecsumCompareStatistics, TrendsOverTheRunOrderWorkedOutByHand) {
   EXPECT_EQ(RunChecks::inversions(3), (std::vector<long double>{1, 2, 2, 1}));
   EXPECT_EQ(RunChecks::inversions(4), (std::vector<long double>{1, 3, 5, 6, 5, 3, 1}));
   struct Case {
      std::vector<double> values;
      double tau, p;
   };
   const Case cases[] = {
       // Rising throughout: 1 of 120 orders as extreme each way.
       {{1, 2, 3, 4, 5}, 1, 2.0 / 120},
       {{5, 4, 3, 2, 1}, -1, 2.0 / 120},
       // One pair out of order: 9 concordant pairs of 10, P(C >= 9) = 5/120.
       {{1, 3, 2, 4, 5}, 0.8, 10.0 / 120},
       // Four values: 24 orders, at least 2/24.
       {{1, 2, 3, 4}, 1, 2.0 / 24},
       {{2, 1}, -1, 1},
   };
   for (const Case& c : cases) {
      const RunChecks::Trend trend = RunChecks::trend(c.values);
      EXPECT_DOUBLE_EQ(trend.tau, c.tau);
      EXPECT_NEAR(trend.p, c.p, 1e-12);
   }
}

} // namespace
