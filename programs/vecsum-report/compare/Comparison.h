#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "programs/common/Cell.h"
#include "programs/common/Layout.h"
#include "programs/common/statistics/Statistics.h"
#include "programs/vecsum-report/input/Readings.h"
#include "programs/vecsum-report/statistics/MannWhitney.h"
#include "programs/vecsum-report/statistics/Resolution.h"
#include "programs/vecsum-report/statistics/RunChecks.h"
#include "programs/vecsum-report/statistics/SignFlipMaximum.h"
#include "programs/vecsum-report/statistics/SignedRank.h"
#include "programs/vecsum-report/summary/Precision.h"
#include "programs/vecsum-report/system/Exit.h"

namespace vecsum {

// Two sets of runs, BASE and NEW, compared cell by cell: is NEW slower or
// faster, by how much, and can the difference be told from the noise?
//
// Every run of a side is one independent value of a cell: its cycles per
// element. The ratio NEW / BASE is exp of the Hodges–Lehmann shift of the
// logarithms (the median of all pairwise differences), the interval exp of
// its Mann–Whitney interval at confidence 1 - alpha, and p the two-sided
// Mann–Whitney p-value of the same logarithms. None of them assumes a shape of
// the noise, which on a shared machine is skewed and has outliers.
//
// The verdicts: `slower` where p <= alpha and the whole interval lies above
// 1 + threshold, `faster` where it lies below 1 - threshold, `same` only
// where the whole interval lies within 1 ± threshold (shown equal, not merely
// not shown different), `unsure` otherwise, with the smallest change the row
// could have called at its noise and runs.
//
// The gate (`--fail-slower PCT`) asks one question of 37 rows, the 36 cells
// and the geometric mean: does any lie above 1 + PCT / 100 for certain? Each
// row answers with its one-sided lower bound at confidence 1 - alpha / 37
// (Bonferroni): the chance that any of the 37 bounds lies above its true
// ratio is at most alpha whatever the correlation of the rows, so the gate
// fires on no real slowdown beyond PCT in at most alpha of the comparisons.
// (Holm's step-down procedure rejects one row exactly when this does, so it
// would fire in the same cases.)
//
// The geometric mean row: the same estimate, interval and test on one score
// per run, the geometric mean of the run's cycles per element over the cells
// that every run gives, so that the ratio (close to the geometric mean of the
// cells' ratios) always lies within its interval.
//
// Runs taken interleaved (A B B A ...) are compared in pairs where there are
// enough of them for the gate: each NEW run with the BASE run next to it in
// the same block, which shared the machine's state with it. The ratio is
// then exp of the Hodges-Lehmann centre of the pairs' log ratios, the
// interval and the gate's bound from the Wilcoxon signed-rank distribution
// and p the signed-rank test's; the gate of pairs of exact readings tests all
// rows at once (SignFlipMaximum), flipping whole pairs, which takes the rows'
// correlation in where Bonferroni divides alpha among them. Runs from files,
// and interleaved runs too few
// for the paired gate, are compared as two independent samples.
//
// Readings of few digits (reports of vecsum-bench) stand for an interval of
// values each (Resolution): the intervals and the gate's bounds are those of
// BoundedShift, which hold whatever the readings were before they were
// printed; a row whose figures alone leave the ratio open by the threshold
// or more is `unsure` for that reason.
//
// The gate under drift: runs taken one side after the other turn a machine
// that drifts into a difference between the sides. Where the runs were not
// interleaved and either side drifts (the Mann-Kendall test at alpha / 2 a
// side), the gate cannot judge unless told it may (`allowDrift`).
class Comparison {
public:
   enum Verdict { Slower, Faster, Same, Unsure };

   struct Settings {
      // The noise threshold: differences within it are `same`.
      double thresholdPercent = 2;
      double alpha = 0.05;
      // Whether the runs of the two sides were taken interleaved.
      bool interleaved = false;
      // Whether the gate may judge runs that drift.
      bool allowDrift = false;
   };

   // The fewest runs of each side, whatever the other side has: with fewer,
   // a run that is off cannot be told from the others.
   static constexpr std::size_t minimumRuns = RunChecks::fewestRuns;

   static constexpr int cellCount = Layout::sumCount * Layout::styleCount * Layout::sizeCount;
   // The rows the gate judges: the cells and the geometric mean.
   static constexpr int gateRows = cellCount + 1;

   // Why a row's verdict is `unsure`, or what else the row needs said, as
   // data: RowNote words it.
   struct Note {
      enum Kind {
         None,
         // A reading of no cycles in run `count` (from 0) of `side`.
         NoCycles,
         // `side` has no runs.
         NoRuns,
         // `side` has `count` runs, fewer than minimumRuns.
         TooFewRuns,
         // The runs cannot reach p <= alpha; runsNeeded() can.
         Unreachable,
         // The readings' digits alone leave the ratio open by the threshold
         // or more (resolutionPercent).
         CoarseReadings,
         // The interval is wider than the threshold (detectablePercent).
         WideInterval,
         // The geometric mean: no cell has readings above zero in every run.
         NoWholeCell,
      };
      Kind kind = None;
      int side = 0; // 0 BASE, 1 NEW
      std::size_t count = 0;
      // The geometric mean: the cells it takes in where fewer than all;
      // 0 otherwise.
      int ofCells = 0;
   };

   struct Row {
      std::size_t baseRuns = 0, newRuns = 0;
      // Median cycles per element of each side; for the geometric mean row
      // the median over the runs of their geometric mean over the cells.
      double baseMedian = NAN, newMedian = NAN;
      double ratio = NAN, low = NAN, high = NAN;
      double p = NAN;
      bool exact = false;
      Verdict verdict = Unsure;
      // Median absolute deviation of each side, percent of its median.
      double baseNoise = NAN, newNoise = NAN;
      // Why the verdict is `unsure`, or what else the row needs said.
      Note note;
      // Whether the readings allow a verdict: enough runs a side, every
      // reading of cycles above zero, a level that the runs can reach.
      bool judged = false;
      // The gate's bound: the one-sided lower bound of the ratio at
      // confidence 1 - alpha / gateRows; NaN where the runs are too few.
      double gateLow = NAN;
      // The smallest change that this row could call slower or faster, in
      // percent: the threshold widened by half the interval.
      double detectablePercent = NAN;
      // For an `unsure` row: about how many runs a side would decide it
      // (its interval narrowing as one over the root of the runs); 0 where
      // its estimate lies at the threshold and no count would do.
      std::size_t runsToDecide = 0;
      // How far the printed figures alone leave the ratio open, plus or
      // minus percent: 0 for readings of full precision.
      double resolutionPercent = 0;
      // Whether that alone keeps the row from a verdict: its figures leave
      // the ratio open by the threshold or more.
      bool resolutionLimited = false;
   };

   // A run slow in all cells at once.
   struct SlowRun {
      int side; // 0 BASE, 1 NEW
      std::size_t run;
      std::string taken;
      double percent;
   };

   // A trend of a side's runs over their order.
   struct Drift {
      int side;
      std::size_t runs;
      double tau, p;
      bool byTime; // ordered by their saved start times, not by their order in the input
   };

   Comparison(const std::vector<Readings>& base, const std::vector<Readings>& fresh,
              const Settings& settings)
       : Comparison(base, fresh, settings, true) {}

   const Row& row(int sum, int style, int size) const { return rows[sum][style][size]; }
   // The digits that the readings of both sides carry: the medians and ratios
   // are given to no more.
   const Precision& precision() const { return readings; }
   const Row& geometricMean() const { return overall; }
   // How many cells the geometric mean takes in: those of whole readings.
   int meanCells() const { return usedCells; }

   static const char* name(Verdict verdict) {
      static const char* const names[] = {"slower", "faster", "same", "unsure"};
      return names[verdict];
   }

   // The fewest runs a side, the same on both, for a verdict at this alpha.
   std::size_t runsNeeded() const { return std::max(minimumRuns, runsForVerdict()); }
   // The fewest runs a side, the same on both, for the gate's bounds.
   std::size_t gateRunsNeeded() const {
      return pairs ? std::max(minimumRuns, SignedRank::neededFor(gateLevel()))
                   : gateRunsFor(settings.alpha);
   }
   // The fewest runs a side for the gate at `alpha`, before any runs are
   // taken: those of the unpaired comparison, which paired runs fall back to
   // when they are too few pairs.
   static std::size_t gateRunsFor(double alpha) {
      return std::max(minimumRuns, MannWhitney::runsFor(alpha / gateRows));
   }
   // Whether the runs were compared in pairs (see above).
   bool paired() const { return pairs; }
   // Whether the runs were taken interleaved (compare --run).
   bool interleaved() const { return settings.interleaved; }
   // Whether the gate tests its rows jointly, by flipping whole pairs: paired
   // runs of exact readings (printed figures keep a bound per row).
   bool jointGate() const { return pairs && digits == 0; }
   // The fewest pairs of interleaved runs for the paired comparison: those
   // that the gate's bound needs.
   std::size_t pairsNeeded() const { return SignedRank::neededFor(gateLevel()); }
   // The significant digits of the readings where some are printed ones;
   // 0 where all are of full precision.
   int printedDigits() const { return digits; }
   // The level of each row's one-sided bound in the gate.
   double gateLevel() const { return settings.alpha / gateRows; }

   const std::vector<SlowRun>& slowRuns() const { return slow; }
   const std::vector<Drift>& drifts() const { return drift; }
   // The comparison without the slow runs; null when no run is slow.
   const Comparison* withoutSlowRuns() const { return without.get(); }

   // The verdict of a row from its figures: `slower` and `faster` need p <=
   // alpha and the interval beyond the threshold (strictly), `same` the
   // interval within it (its ends may touch it).
   static Verdict decide(double low, double high, double p, double thresholdPercent, double alpha);

   // Whether a row's gate bound lies above 1 + percent / 100.
   static bool beyond(double gateLow, double percent) { return gateLow > 1 + percent / 100; }

   // What the gate finds with `--fail-slower percent`, as data (GateLines
   // words it): success, gateSlower (a row is slower beyond `percent` for
   // certain) or gateUnjudged (a row could not be judged, and none is
   // slower), with the rows that decide it.
   struct Gate {
      enum Kind { Slower, SlowerWithoutSlowRuns, Unjudged };
      // A row that fails the gate, or that it cannot judge.
      struct Finding {
         Kind kind;
         // The row's cell; none for the geometric mean.
         std::optional<Cell> cell;
         // The row as the gate judged it: without the slow runs for
         // SlowerWithoutSlowRuns.
         const Row* row;
         // Its gate bound; NaN for Unjudged.
         double bound;
      };
      Exit::Status status = Exit::success;
      double percent = 0;
      // Whether it could not judge because runs taken one side after the
      // other drift; then no row is named.
      bool drifted = false;
      // The rows slower beyond `percent` where any is, otherwise those it
      // could not judge.
      std::vector<Finding> findings;
      // What the answer leaves out, whatever it is: how many rows the
      // readings' digits alone leave open by more than `percent`.
      int openRows = 0;
   };

   Gate gate(double percent) const;

   // How many rows' printed figures alone leave their ratio open by more
   // than `percent` (none of readings of full precision).
   int rowsOpenBy(double percent) const;

   // How many rows the readings' digits alone keep from a verdict.
   int rowsHeldByDigits() const;

   // The noise threshold of the verdicts, percent.
   double thresholdPercent() const { return settings.thresholdPercent; }

   // The level of each row's verdict.
   double alpha() const { return settings.alpha; }

private:
   using Bounds = Resolution::Bounds;
   using Column = std::vector<Bounds>;

   using Logs = std::vector<std::vector<double>>;
   using LogBounds = std::vector<std::vector<Bounds>>;
   using Sides = const std::vector<Readings>* const[2];

   // The runs' scores, side by side: each run's mean log over the cells of
   // whole readings, its bounds, and its logs of those cells.
   struct Scores {
      std::vector<double> values[2];
      Column bounds[2];
      Logs wholeLogs[2];
   };

   Comparison(const std::vector<Readings>& base, const std::vector<Readings>& fresh,
              const Settings& settings, bool checkRuns);

   // The cells whose readings are whole in every run of both sides.
   static std::vector<std::size_t> wholeCells(const Logs (&logs)[2]);

   // The row of every cell: its test, its medians and its noise.
   void compareCells(const std::vector<Readings>& base, const std::vector<Readings>& fresh,
                     const Logs (&logs)[2], const LogBounds (&bounds)[2]);

   static Scores scoresOver(const std::vector<std::size_t>& whole, const Logs (&logs)[2],
                            const LogBounds (&bounds)[2]);

   // The geometric mean's row, of the runs' scores; `none`: no cell has
   // whole readings.
   void compareOverall(std::size_t baseRuns, std::size_t newRuns, bool none, const Scores& scores);

   // The runs slow in all cells, and the drift of each side.
   void checkSides(const Sides& sides, const Scores& scores);

   // The same comparison without the slow runs; paired, a slow run takes
   // its pair with it.
   void compareWithoutSlowRuns(const Sides& sides);

   static std::size_t index(int sum, int style, int size) {
      const auto at = [](int i) { return static_cast<std::size_t>(i); };
      return (at(sum) * Layout::styleCount + at(style)) * Layout::sizeCount + at(size);
   }

   // Calls `visit(row, its cell or none for the geometric mean, the row
   // without the slow runs or null)` for every cell, then for the geometric
   // mean.
   template <typename Visit>
   void forEachRow(Visit visit) const;

   // The gate's bound of every row, in the order of forEachRow, at the
   // limit of `percent`: each row's own (gateLow), or of paired runs of full
   // precision those of the joint sign-flip test of all rows, where a row
   // is beyond the limit (NaN where it is not).
   std::vector<double> gateBounds(double percent) const;

   // The rows of the joint test: every judged row's pairs' differences.
   void jointTest(const std::vector<std::vector<double>> (&logs)[2],
                  const std::vector<double> (&scores)[2]);

   // The fewest runs a side for p <= alpha.
   std::size_t runsForVerdict() const;

   // The logarithms of cycles per element, run by run and cell by cell; NaN
   // for a reading that has none (zero cycles, or not a number).
   static std::vector<std::vector<double>> logsOf(const std::vector<Readings>& runs);

   // The intervals of the logarithms of cycles per element `logs` that the
   // readings' printed figures allow, run by run and cell by cell (of
   // readings of full precision, the logarithms themselves).
   static std::vector<std::vector<Bounds>> boundsOf(const std::vector<Readings>& runs,
                                                    const std::vector<std::vector<double>>& logs);

   template <typename Value>
   static std::vector<Value> column(const std::vector<std::vector<Value>>& values, std::size_t c);

   // The order the runs were taken in: by their saved start times where
   // every run has one and they differ, otherwise as given.
   static std::vector<std::size_t> runOrder(const std::vector<Readings>& runs);

   static bool byTime(const std::vector<Readings>& runs);

   static Statistics perElement(const std::vector<Readings>& runs, int sum, int style, int size);

   static double median(const std::vector<double>& logs);

   static double spread(const std::vector<double>& logs);

   // What a row's test finds of the logarithms: the shift, its interval
   // and the gate's bound (all of the logarithms), p, and whether it is exact
   // and whether the runs can reach p <= alpha at all.
   struct Estimate {
      double shift = NAN, low = NAN, high = NAN, lower = NAN;
      double p = NAN;
      bool exact = false, reachable = false;
   };

   // Two independent samples: Mann-Whitney.
   Estimate unpaired(const std::vector<double>& x, const std::vector<double>& y, const Column& xb,
                     const Column& yb) const;

   // Pairs of runs, the i-th of each side: the signed-rank test of their
   // log ratios.
   Estimate paired(const std::vector<double>& x, const std::vector<double>& y, const Column& xb,
                   const Column& yb) const;

   // How far the printed figures alone leave the ratio of two sides open:
   // the widest interval of a reading of each side, half of it each.
   static double resolutionPercent(const Column& xb, const Column& yb);

   Row compare(const std::vector<double>& x, const std::vector<double>& y, const Column& xb,
               const Column& yb) const;

   // Why a judged row is unsure: the readings' digits, or an interval wider
   // than the threshold, with about how many runs a side would decide it.
   void explainUnsure(Row& row, double shift, double halfWidth) const;

   Settings settings;
   Precision readings;
   Row rows[Layout::sumCount][Layout::styleCount][Layout::sizeCount];
   Row overall;
   int usedCells = cellCount;
   std::vector<SlowRun> slow;
   std::vector<Drift> drift;
   std::shared_ptr<const Comparison> without;
   // Whether the runs are compared in pairs.
   bool pairs = false;
   // The gate's joint test of paired runs of full precision, and the place
   // of each row (in the order of forEachRow) among its rows, -1 for a row
   // not judged.
   std::shared_ptr<const SignFlipMaximum> joint;
   std::vector<int> jointOf;
   // The fewest significant digits of any reading; 0: all of full precision.
   int digits = 0;
};

} // namespace vecsum
