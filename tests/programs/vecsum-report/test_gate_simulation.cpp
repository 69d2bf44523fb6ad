// The gate of vecsum-report compare on synthetic readings, at a reduced size
// of the shipped simulation (tools/gate-simulation): its false alarms over
// all 37 rows stay near alpha, it finds a true slowdown, and its intervals
// hold the true ratio as often as they say. The bounds lie four standard
// errors of the binomial from the rates promised, so that a sound gate fails
// them about once in 30000 runs; an uncorrected gate (each row at alpha)
// fires in most comparisons and fails them at once.
#include <gtest/gtest.h>

#include <cmath>

#include "tools/gate-simulation/Simulation.h"

namespace {

using vecsum::GateSimulation;

// The largest count of `trials` that a rate of `rate` reaches by chance:
// four standard errors above its mean.
double most(double rate, int trials) {
   return trials * rate + 4 * std::sqrt(trials * rate * (1 - rate));
}

TEST(VecsumReportGateSimulation, NoChangeFiresInAtMostAlphaOfComparisonsOverAllCells) {
   GateSimulation simulation(1);
   struct Case {
      double sigma;
      int runs, trials;
   };
   for (const Case c : {Case{0.03, 10, 300}, Case{0.10, 10, 300}, Case{0.06, 30, 100}}) {
      GateSimulation::Scenario scenario;
      scenario.sigma = c.sigma;
      scenario.runs = c.runs;
      const GateSimulation::Rates rates = simulation.run(scenario, c.trials);
      EXPECT_EQ(rates.trials, c.trials);
      EXPECT_LE(rates.fired, most(0.05, c.trials)) << c.sigma << " noise, " << c.runs << " runs";
      EXPECT_EQ(rates.unjudged, 0);
      // The 95% intervals: every cell has one, and they hold the true ratio
      // in 95% to 97% of cells.
      EXPECT_EQ(rates.intervals, 36L * c.trials);
      const double intervals = static_cast<double>(rates.intervals);
      EXPECT_GE(static_cast<double>(rates.covered),
                intervals * 0.95 - 4 * std::sqrt(intervals * 0.05 * 0.95));
      EXPECT_LE(static_cast<double>(rates.covered),
                intervals * 0.97 + 4 * std::sqrt(intervals * 0.03 * 0.97));
   }
}

TEST(VecsumReportGateSimulation, FiveRunsASideCannotBeJudgedAtTheGatesLevel) {
   // 5 runs a side reach a one-sided p of 1/252 at best, above 0.05/37:
   // every comparison is "could not judge", none passes.
   GateSimulation simulation(2);
   GateSimulation::Scenario scenario;
   scenario.runs = 5;
   const GateSimulation::Rates rates = simulation.run(scenario, 20);
   EXPECT_EQ(rates.fired, 0);
   EXPECT_EQ(rates.unjudged, 20);
   // 6 runs a side reach 1/924: judged.
   scenario.runs = 6;
   EXPECT_EQ(simulation.run(scenario, 20).unjudged, 0);
}

TEST(VecsumReportGateSimulation, ATenPercentSlowdownAtThreePercentNoiseIsFound) {
   GateSimulation simulation(3);
   struct Case {
      bool allCells;
      double limit;
   };
   // Every cell 10% slower, under a limit of 5%; one cell 10% slower, under
   // a limit of 0 and of 2%. 10 runs a side.
   for (const Case c : {Case{true, 5}, Case{false, 0}, Case{false, 2}}) {
      GateSimulation::Scenario scenario;
      scenario.factor = 1.10;
      scenario.allCells = c.allCells;
      scenario.failSlower = c.limit;
      const int trials = 100;
      const GateSimulation::Rates rates = simulation.run(scenario, trials);
      // At least 95% of the time: missed in at most 5% and four errors more.
      EXPECT_LE(trials - rates.fired, most(0.05, trials)) << c.allCells << ' ' << c.limit;
      EXPECT_EQ(rates.unjudged, 0);
   }
}

} // namespace
