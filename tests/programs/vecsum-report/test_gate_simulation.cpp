// The gate of vecsum-report compare on synthetic readings, at a reduced size
// of the shipped simulation (tools/gate-simulation): its false alarms over
// all 37 rows stay near alpha, it finds a true slowdown, and its intervals
// hold the true ratio as often as they say. The bounds lie four standard
// errors of the binomial from the rates promised, so that a sound gate fails
// them about once in 30000 runs; an uncorrected gate (each row at alpha)
// fires in most comparisons and fails them at once.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/programs/vecsum-report/Samples.h"
#include "tests/support/ProgramRun.h"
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

TEST(VecsumReportGateSimulation, TheProgramPrintsOneLinePerScenario) {
   const ProgramRun run({GATE_SIMULATION, "--trials", "3", "--seed", "5"});
   ASSERT_EQ(run.status, 0) << run.err;
   EXPECT_EQ(run.err, "");
   const std::vector<std::string> lines = Samples::rows(run.out);
   // The header, 12 scenarios without a change, 6 with a slowdown.
   ASSERT_EQ(lines.size(), 1 + 12 + 6u) << run.out;
   EXPECT_EQ(
       lines[0],
       "scenario\tnoise_pct\truns\tfail_slower_pct\ttrials\tfired\tcould_not_judge\tcoverage");
   EXPECT_EQ(lines[1], "no change\t1\t5\t0\t3\t0\t1\t" + Samples::fields(lines[1])[7]);
   for (std::size_t i = 1; i < lines.size(); ++i)
      EXPECT_EQ(Samples::fields(lines[i]).size(), 8u) << lines[i];

   const ProgramRun help({GATE_SIMULATION, "--help"});
   EXPECT_EQ(help.status, 0);
   EXPECT_EQ(help.out.rfind("usage: gate-simulation", 0), 0u);
   const ProgramRun wrong({GATE_SIMULATION, "--trials", "0"});
   EXPECT_EQ(wrong.status, 2);
   EXPECT_EQ(wrong.out, "");
   EXPECT_EQ(wrong.err, "gate-simulation: --trials needs a whole number from 1 to 1000000, found "
                        "\"0\"; try --help\n");
}

} // namespace
