// The procedures of the comparison one by one, against values worked out by
// hand: the values a printed figure stands for, the signed-rank test of
// paired runs, and the sign-flip test of all rows at once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "programs/vecsum-report/statistics/Resolution.h"
#include "programs/vecsum-report/statistics/SignFlipMaximum.h"
#include "programs/vecsum-report/statistics/SignedRankTest.h"
#include "tests/programs/vecsum-report/Draws.h"

namespace {

using namespace vecsum;

TEST(VecsumResolution, APrintedFigureStandsForTheValuesThatRoundToIt) {
   struct Case {
      double value;
      int digits;
      double low, high; // of the values themselves
   };
   const Case cases[] = {
       {9.5e6, 2, 9.45e6, 9.55e6},
       {56, 2, 55.5, 56.5},
       {0.0037, 2, 0.00365, 0.00375},
       // Below 1.0e6 the figures have a finer last digit: 9.9e5 is next.
       {1e6, 2, 9.95e5, 1.05e6},
       {1.2e6, 2, 1.15e6, 1.25e6},
       {123, 3, 122.5, 123.5},
   };
   for (const Case& c : cases) {
      const Resolution::Bounds b = Resolution::logBounds(c.value, c.digits);
      EXPECT_NEAR(b.low, std::log(c.low), 1e-12) << c.value;
      EXPECT_NEAR(b.high, std::log(c.high), 1e-12) << c.value;
   }
   // Of full precision, the value itself.
   EXPECT_EQ(Resolution::logBounds(9.5e6, 0).low, std::log(9.5e6));
   EXPECT_EQ(Resolution::logBounds(9.5e6, 0).high, std::log(9.5e6));
   EXPECT_TRUE(std::isnan(Resolution::logBounds(0, 2).low));
   EXPECT_NEAR(Resolution::stepPercent(99, 2), 100.0 / 99, 1e-12);
   EXPECT_NEAR(Resolution::stepPercent(10, 2), 10, 1e-12);
   EXPECT_EQ(Resolution::stepPercent(10, 0), 0);
}

TEST(VecsumPaired, TheSignedRankTestCountsTiesAndLeavesZerosOut) {
   struct Case {
      const char* name;
      std::vector<double> differences;
      double t, p;
      bool exact;
   };
   std::vector<double> many;
   for (int i = 0; i < 250; ++i)
      many.push_back(i % 7 - 2);
   const Case cases[] = {
       // All six positive: 1 of 64 sign patterns each way.
       {"six above", {1, 2, 3, 4, 5, 6}, 21, 2.0 / 64, true},
       {"six below", {-1, -2, -3, -4, -5, -6}, 0, 2.0 / 64, true},
       // A zero tells no side.
       {"with a zero", {0, 1, 2, 3, 4, 5, 6}, 21, 2.0 / 64, true},
       // |d| 1, 1, 1, 2: mid-ranks 2, 2, 2, 4; T = 8, and 4 of the 16
       // patterns reach it: p = 0.5.
       {"ties", {1, 1, -1, 2}, 8, 0.5, true},
       {"all zero", {0, 0, 0}, 0, 1, false},
       // 214 differences other than 0, tied in four sizes: normal with the
       // tie correction (variance 805094.75) and a continuity correction.
       {"many", many, 17785, 2.5372239539289122e-12, false},
   };
   for (const Case& c : cases) {
      const SignedRankTest test(c.differences);
      EXPECT_EQ(test.t(), c.t) << c.name;
      EXPECT_NEAR(test.p(), c.p, c.p * 1e-9) << c.name;
      EXPECT_EQ(test.exact(), c.exact) << c.name;
   }
   EXPECT_DOUBLE_EQ(SignedRankTest::smallestP(6), 2.0 / 64);
   EXPECT_DOUBLE_EQ(SignedRankTest::smallestP(0), 1);
}

TEST(VecsumSignFlip, TheLargestStatisticOverTheRowsTakesTheirCorrelationIn) {
   // Ten pairs, all above the limit of 0: only the identity among the 1024
   // flips gives every sign +, so p is 1 / 1024 for one row.
   const std::vector<double> above = {0.05, 0.06, 0.04, 0.07, 0.05, 0.03, 0.06, 0.05, 0.04, 0.08};
   const SignFlipMaximum one({above});
   EXPECT_EQ(one.flipsCounted(), 1024u);
   EXPECT_DOUBLE_EQ(one.adjusted(0)[0], 1.0 / 1024);
   // 37 rows alike: the largest over the rows is that of one row, and so is
   // p; a Bonferroni bound would have multiplied it by 37.
   const SignFlipMaximum alike(std::vector<std::vector<double>>(37, above));
   for (const double p : alike.adjusted(0))
      EXPECT_DOUBLE_EQ(p, 1.0 / 1024);
   // 37 rows of which one is above and the others are independent noise:
   // the row above keeps a p within alpha, the noise rows none within it.
   Draws draws(7);
   std::vector<std::vector<double>> mixed = {above};
   for (int r = 1; r < 37; ++r) {
      std::vector<double> noise;
      for (int i = 0; i < 10; ++i)
         noise.push_back(0.03 * draws.normal());
      mixed.push_back(noise);
   }
   const std::vector<double> p = SignFlipMaximum(mixed).adjusted(0);
   EXPECT_LE(p[0], 0.05);
   for (std::size_t r = 1; r < p.size(); ++r)
      EXPECT_GT(p[r], 0.05) << "row " << r;
   // A limit above every difference: no row can lie beyond it.
   EXPECT_GT(one.adjusted(0.09)[0], 0.05);
}

TEST(VecsumSignFlip, TheBoundIsTheLargestLimitTheRowStillLiesBeyond) {
   const std::vector<double> d = {0.05, 0.06, 0.04, 0.07, 0.05, 0.03, 0.06, 0.05, 0.04, 0.08};
   const SignFlipMaximum test({d});
   const double bound = test.bound(0, 0, 0.05);
   EXPECT_GT(bound, 0.0);
   EXPECT_LT(bound, 0.08);
   EXPECT_LE(test.adjusted(bound - 1e-6)[0], 0.05);
   EXPECT_GT(test.adjusted(bound + 1e-6)[0], 0.05);
   // More than `exactPairs` pairs: the identity and drawn flips, the same
   // ones every time.
   std::vector<double> many(d);
   many.insert(many.end(), d.begin(), d.end());
   const SignFlipMaximum drawn({many});
   EXPECT_EQ(drawn.flipsCounted(), SignFlipMaximum::drawnFlips);
   EXPECT_EQ(drawn.adjusted(0.01), SignFlipMaximum({many}).adjusted(0.01));
   EXPECT_LE(drawn.adjusted(0.01)[0], 2.0 / SignFlipMaximum::drawnFlips);
}

} // namespace
