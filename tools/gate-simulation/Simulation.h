#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "programs/common/Layout.h"
#include "programs/vecsum-report/compare/Comparison.h"
#include "programs/vecsum-report/input/Readings.h"

namespace vecsum {
namespace {

// Synthetic comparisons run through the comparison of vecsum-report compare
// in-process, many times over, each with a known truth: 36 cells of
// log-normal noise, or of heavy-tailed noise, bimodal cells, whole runs
// shifted together, a drift over the runs, readings rounded to two digits as
// vecsum-bench prints them; the runs taken one side after the other or
// interleaved (A B B A ...); no change or a known one. How often the gate
// fires where nothing changed (its false alarms over all rows), how often it
// cannot judge, how often the 95% intervals hold the true ratio, how often a
// cell is called `same` that truly changed, how often the gate finds a real
// slowdown (its power), and how often the drift line and the slow-run flag
// speak where nothing drifts and no run is slow.
class GateSimulation {
public:
   enum Noise { LogNormal, HeavyTails, Bimodal };
   enum Shifts { NoShifts, RunShifts, NeighbourShifts };

   struct Scenario {
      double sigma = 0.03; // noise of a reading: exp(sigma · z)
      Noise noise = LogNormal;
      Shifts shifts = NoShifts;
      double shiftSigma = 0.05; // of whole runs: every cell of a run times exp(shiftSigma · z)
      double drift = 0;         // the machine grows this much slower over NEW's runs
      int digits = 0;           // readings rounded to this many digits; 0: exact
      bool interleaved = false; // A B B A ...: compared in pairs where they are enough
      // Interleaved runs compared as two independent samples all the same,
      // as runs from files are (the drift, which falls on both sides, does
      // not stop the gate): the same readings under the other analysis.
      bool unpaired = false;
      int runs = 10;         // runs a side
      double factor = 1;     // NEW's readings times this in the cells slowed
      bool allCells = false; // every cell slowed, or only vectors 2, pure c, size 515
      double failSlower = 0; // the gate's limit, percent
      double alpha = 0.05;
   };

   struct Rates {
      int trials = 0;
      int fired = 0;       // exit status 3
      int unjudged = 0;    // exit status 4
      int drifted = 0;     // comparisons with a drift line
      int slowFlagged = 0; // comparisons that name a slow run
      int paired = 0;      // comparisons analysed in pairs
      long intervals = 0;  // the judged cells' 95% intervals (not of runs apart that drift)
      long covered = 0;    // ... that hold the true ratio
      long changed = 0;    // the cells truly changed
      long same = 0;       // ... called `same`
      long slower = 0;     // ... called `slower`
      static double rate(long count, long of) {
         return of > 0 ? static_cast<double>(count) / static_cast<double>(of) : NAN;
      }
      double firedRate() const { return rate(fired, trials); }
      double unjudgedRate() const { return rate(unjudged, trials); }
      double coverage() const { return rate(covered, intervals); }
   };

   explicit GateSimulation(std::uint64_t seed)
       : random(seed) {}

   Rates run(const Scenario& scenario, int trials) {
      Rates rates;
      for (int trial = 0; trial < trials; ++trial) {
         std::vector<Readings> sides[2];
         take(scenario, sides);
         Comparison::Settings settings;
         settings.alpha = scenario.alpha;
         settings.interleaved = scenario.interleaved && !scenario.unpaired;
         settings.allowDrift = scenario.interleaved && scenario.unpaired;
         const Comparison comparison(sides[0], sides[1], settings);
         const int status = comparison.gate(scenario.failSlower).status;
         ++rates.trials;
         rates.fired += status == 3;
         rates.unjudged += status == 4;
         rates.drifted += !comparison.drifts().empty();
         rates.slowFlagged += !comparison.slowRuns().empty();
         rates.paired += comparison.paired();
         for (int sum = 0; sum < Layout::sumCount; ++sum)
            for (int style = 0; style < Layout::styleCount; ++style)
               for (int size = 0; size < Layout::sizeCount; ++size) {
                  const Comparison::Row& row = comparison.row(sum, style, size);
                  const bool slow = slowed(scenario, sum, style, size);
                  rates.changed += slow;
                  rates.same += slow && row.verdict == Comparison::Same;
                  rates.slower += slow && row.verdict == Comparison::Slower;
                  // Runs taken apart that drift are not judged (status 4).
                  if (!row.judged || (!scenario.interleaved && !comparison.drifts().empty()))
                     continue;
                  const double truth = slow ? scenario.factor : 1;
                  ++rates.intervals;
                  rates.covered += row.low <= truth && truth <= row.high;
               }
      }
      return rates;
   }

   // A reading as vecsum-bench prints it, with `digits` significant digits.
   static long double rounded(long double value, int digits) {
      char text[64];
      std::snprintf(text, sizeof text, "%.*Lg", digits, value);
      return std::strtold(text, nullptr);
   }

private:
   static bool slowed(const Scenario& scenario, int sum, int style, int size) {
      return scenario.factor != 1 &&
             (scenario.allCells || (sum == 0 && style == PureC && size == 3));
   }

   // Cycles per element of the cells: between 1 and 10 with figures of
   // every leading digit, so that rounding to two digits is as coarse in
   // some cells as in others.
   static long double level(int cell) {
      const double fraction = std::fmod(0.6180339887498949 * (cell + 1), 1.0);
      return std::pow(10.0L, static_cast<long double>(fraction));
   }

   // Both sides' runs in the order they are taken: BASE's then NEW's, or
   // interleaved A B B A. A whole-run shift is drawn for every run, or for
   // every two runs taken one after the other (neighbours share the
   // machine's state); the drift grows over NEW's runs, or, interleaved, over
   // all of them, from 0 to `drift`.
   void take(const Scenario& scenario, std::vector<Readings> (&sides)[2]) {
      const int total = 2 * scenario.runs;
      std::vector<int> order;
      for (int turn = 0; turn < total; ++turn)
         order.push_back(scenario.interleaved ? ((turn / 2) % 2 == 0 ? turn % 2 : 1 - turn % 2)
                                              : (turn < scenario.runs ? 0 : 1));
      double shift = 0;
      int newSeen = 0;
      for (int turn = 0; turn < total; ++turn) {
         const int side = order[static_cast<std::size_t>(turn)];
         if (scenario.shifts == RunShifts || (scenario.shifts == NeighbourShifts && turn % 2 == 0))
            shift = scenario.shiftSigma * normal();
         double drift = 0;
         if (scenario.interleaved)
            drift = scenario.drift * turn / (total - 1);
         else if (side == 1)
            drift = scenario.drift * newSeen / (scenario.runs - 1);
         newSeen += side;
         sides[side].push_back(readings(scenario, side == 1, shift + std::log1p(drift)));
      }
   }

   Readings readings(const Scenario& scenario, bool isNew, double runFactor) {
      Readings run;
      run.repetitions = Layout::defaultRepetitions;
      run.digits = scenario.digits;
      for (int sum = 0; sum < Layout::sumCount; ++sum)
         for (int style = 0; style < Layout::styleCount; ++style)
            for (int size = 0; size < Layout::sizeCount; ++size) {
               const int cell = (sum * Layout::styleCount + style) * Layout::sizeCount + size;
               const long double elements =
                   static_cast<long double>(run.repetitions) * Layout::size(size);
               const double change =
                   isNew && slowed(scenario, sum, style, size) ? scenario.factor : 1;
               const long double cycles = elements * level(cell) *
                                          std::exp(static_cast<long double>(noise(scenario)) +
                                                   static_cast<long double>(runFactor)) *
                                          change;
               run.results.cycles[sum][style][size] =
                   scenario.digits > 0 ? rounded(cycles, scenario.digits) : std::round(cycles);
               run.results.cpuTime[sum][style][size] = cycles / 3e9L;
            }
      return run;
   }

   // The logarithm of one reading's noise.
   double noise(const Scenario& scenario) {
      switch (scenario.noise) {
      case HeavyTails: {
         // Student's t with 3 degrees of freedom, scaled to a standard
         // deviation of sigma.
         double chi = 0;
         for (int i = 0; i < 3; ++i) {
            const double z = normal();
            chi += z * z;
         }
         return scenario.sigma * normal() / std::sqrt(chi / 3) / std::sqrt(3.0);
      }
      case Bimodal:
         // Two levels 5% apart, either as likely, and the noise around each.
         return scenario.sigma * normal() + ((random() >> 63) != 0 ? std::log(1.05) : 0);
      case LogNormal:
         break;
      }
      return scenario.sigma * normal();
   }

   // Box–Muller from the generator's raw bits: the same numbers with every
   // standard library.
   double normal() {
      const double u = (static_cast<double>(random() >> 11) + 0.5) / 9007199254740992.0;
      const double v = (static_cast<double>(random() >> 11) + 0.5) / 9007199254740992.0;
      return std::sqrt(-2 * std::log(u)) * std::cos(6.283185307179586 * v);
   }

   std::mt19937_64 random;
};

} // namespace
} // namespace vecsum
