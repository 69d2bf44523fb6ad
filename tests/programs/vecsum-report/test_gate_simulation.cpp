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
      // The runs are taken one side after the other: a drift that chance
      // makes (in at most alpha of comparisons over both sides) stops the
      // gate, and nothing else does.
      EXPECT_EQ(rates.unjudged, rates.drifted);
      EXPECT_LE(rates.drifted, most(0.05, c.trials));
      // The 95% intervals: every cell of the comparisons judged has one,
      // and they hold the true ratio in 95% to 97% of cells.
      EXPECT_EQ(rates.intervals, 36L * (c.trials - rates.drifted));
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
   const GateSimulation::Rates six = simulation.run(scenario, 20);
   EXPECT_EQ(six.unjudged, six.drifted);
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
      EXPECT_EQ(rates.unjudged, rates.drifted);
   }
}

TEST(VecsumReportGateSimulation, InterleavedRunsArePairedAndWholeRunShiftsCancel) {
   // Two neighbours share the machine's state (whole-run shifts of 5%, 1%
   // noise per reading), 10 runs a side. Taken apart, the shifts hide a 10%
   // slowdown of one cell; interleaved and paired, each NEW run is set
   // against the BASE run beside it and the shift cancels.
   GateSimulation simulation(4);
   GateSimulation::Scenario scenario;
   scenario.sigma = 0.01;
   scenario.shifts = GateSimulation::NeighbourShifts;
   scenario.factor = 1.10;
   scenario.interleaved = true;
   const int trials = 60;
   const GateSimulation::Rates paired = simulation.run(scenario, trials);
   EXPECT_EQ(paired.paired, trials);
   EXPECT_GE(paired.fired, trials - most(0.05, trials));
   scenario.interleaved = false;
   const GateSimulation::Rates apart = simulation.run(scenario, trials);
   EXPECT_EQ(apart.paired, 0);
   EXPECT_LT(apart.fired, paired.fired);
   // Too few pairs for the paired gate (6, where it needs 10): unpaired.
   scenario.interleaved = true;
   scenario.runs = 6;
   EXPECT_EQ(simulation.run(scenario, 5).paired, 0);
}

TEST(VecsumReportGateSimulation, TwoDigitReadingsKeepTheirPromises) {
   // Every cell 3% slower, 1% noise, readings rounded to two digits as
   // vecsum-bench prints them, threshold 2%: the intervals hold the true
   // ratio (the printed figures widen them) and no cell is called `same`
   // because both sides print the same figure.
   GateSimulation simulation(5);
   for (const int runs : {6, 10, 30}) {
      GateSimulation::Scenario scenario;
      scenario.sigma = 0.01;
      scenario.digits = 2;
      scenario.runs = runs;
      scenario.factor = 1.03;
      scenario.allCells = true;
      const GateSimulation::Rates rates = simulation.run(scenario, 30);
      ASSERT_GT(rates.intervals, 0) << runs;
      EXPECT_GE(static_cast<double>(rates.covered), 0.95 * static_cast<double>(rates.intervals))
          << runs;
      EXPECT_LE(static_cast<double>(rates.same), 0.025 * static_cast<double>(rates.changed))
          << runs;
      // A cell truly 3% slower does not fail --fail-slower 5.
      scenario.failSlower = 5;
      EXPECT_LE(simulation.run(scenario, 30).fired, most(0.05, 30)) << runs;
   }
}

TEST(VecsumReportGateSimulation, ADriftStopsTheGateOfRunsApartAndFallsOnBothSidesInterleaved) {
   // The machine grows 3% slower over NEW's runs (1% noise, no change):
   // taken apart, the gate cannot judge; interleaved, the drift falls on both
   // sides and the gate holds its level.
   GateSimulation simulation(6);
   GateSimulation::Scenario scenario;
   scenario.sigma = 0.01;
   scenario.drift = 0.03;
   const int trials = 60;
   const GateSimulation::Rates apart = simulation.run(scenario, trials);
   EXPECT_EQ(apart.fired, 0);
   EXPECT_GE(apart.unjudged, trials - most(0.05, trials));
   scenario.interleaved = true;
   const GateSimulation::Rates interleaved = simulation.run(scenario, trials);
   EXPECT_LE(interleaved.fired, most(0.05, trials));
   EXPECT_EQ(interleaved.unjudged, 0);
}

TEST(VecsumReportGateSimulation, TheFlagsSpeakInAtMostAlphaOfCleanComparisons) {
   // Whole runs shifted by 5% each, no change: the slow-run flag and the
   // drift line in at most 5% of comparisons each.
   GateSimulation simulation(7);
   for (const int runs : {6, 30}) {
      GateSimulation::Scenario scenario;
      scenario.sigma = 0.01;
      scenario.shifts = GateSimulation::RunShifts;
      scenario.runs = runs;
      const int trials = 100;
      const GateSimulation::Rates rates = simulation.run(scenario, trials);
      EXPECT_LE(rates.slowFlagged, most(0.05, trials)) << runs;
      EXPECT_LE(rates.drifted, most(0.05, trials)) << runs;
   }
}

TEST(VecsumReportGateSimulation, TheProgramPrintsOneLinePerSetting) {
   const ProgramRun run({GATE_SIMULATION, "--trials", "2", "--seed", "5", "--jobs", "3"});
   ASSERT_EQ(run.status, 0) << run.err;
   EXPECT_EQ(run.err, "");
   const std::vector<std::string> lines = Samples::rows(run.out);
   // The header, then 10 settings of 3 sizes, taken apart and interleaved.
   ASSERT_EQ(lines.size(), 1 + 60u) << run.out;
   EXPECT_EQ(lines[0], "setting\tnoise_pct\truns\ttaken\tanalysis\ttrials\tfalse_gates\t"
                       "could_not_judge\tcoverage\tcoverage_at_3pct\tsame_at_3pct\tpower_5pct\t"
                       "power_10pct\tslower_5pct\tdrift_lines\tslow_flags");
   EXPECT_EQ(lines[1].rfind("log-normal\t1\t6\tapart\tunpaired\t2\t", 0), 0u) << lines[1];
   EXPECT_EQ(lines[5].rfind("log-normal\t1\t10\tinterleaved\tpaired\t2\t", 0), 0u) << lines[5];
   for (std::size_t i = 1; i < lines.size(); ++i)
      EXPECT_EQ(Samples::fields(lines[i]).size(), 16u) << lines[i];
   // The figures do not depend on how many settings run at once.
   const ProgramRun alone({GATE_SIMULATION, "--trials", "2", "--seed", "5"});
   EXPECT_EQ(alone.out, run.out);
   // Nor on which are chosen: heavy tails at 10 runs a side, apart and
   // interleaved, are lines 20 and 23 of the whole table.
   const ProgramRun chosen(
       {GATE_SIMULATION, "--trials", "2", "--seed", "5", "--only", "heavy tails", "--runs", "10"});
   ASSERT_EQ(chosen.status, 0) << chosen.err;
   const std::vector<std::string> two = Samples::rows(chosen.out);
   ASSERT_EQ(two.size(), 3u) << chosen.out;
   EXPECT_EQ(two[1], lines[20]);
   EXPECT_EQ(two[2], lines[23]);
   // --unpaired: the same interleaved runs as two independent samples.
   const ProgramRun unpaired({GATE_SIMULATION, "--trials", "2", "--seed", "5", "--only",
                              "heavy tails", "--runs", "10", "--unpaired"});
   ASSERT_EQ(unpaired.status, 0) << unpaired.err;
   const std::vector<std::string> asTwo = Samples::rows(unpaired.out);
   ASSERT_EQ(asTwo.size(), 3u) << unpaired.out;
   EXPECT_EQ(asTwo[1], lines[20]);
   EXPECT_EQ(asTwo[2].rfind("heavy tails\t3\t10\tinterleaved\tunpaired\t2\t", 0), 0u) << asTwo[2];
   for (const std::vector<std::string>& wrongChoice :
        {std::vector<std::string>{"--only", "heavy"}, std::vector<std::string>{"--runs", "7"}}) {
      std::vector<std::string> arguments = {GATE_SIMULATION};
      arguments.insert(arguments.end(), wrongChoice.begin(), wrongChoice.end());
      const ProgramRun refused(arguments);
      EXPECT_EQ(refused.status, 2) << wrongChoice[0];
      EXPECT_EQ(refused.out, "");
      EXPECT_EQ(refused.err.rfind("gate-simulation: " + wrongChoice[0] + " needs ", 0), 0u)
          << refused.err;
   }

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
