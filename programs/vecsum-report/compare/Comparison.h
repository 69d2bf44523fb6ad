#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "programs/common/Cell.h"
#include "programs/common/Format.h"
#include "programs/common/Layout.h"
#include "programs/common/statistics/Statistics.h"
#include "programs/vecsum-report/input/Readings.h"
#include "programs/vecsum-report/statistics/BoundedShift.h"
#include "programs/vecsum-report/statistics/MannWhitney.h"
#include "programs/vecsum-report/statistics/Resolution.h"
#include "programs/vecsum-report/statistics/RunChecks.h"
#include "programs/vecsum-report/statistics/SignFlipMaximum.h"
#include "programs/vecsum-report/statistics/SignedRank.h"
#include "programs/vecsum-report/statistics/SignedRankTest.h"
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
      std::string note;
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
   static Verdict decide(double low, double high, double p, double thresholdPercent, double alpha) {
      const double threshold = thresholdPercent / 100;
      const bool significant = MannWhitney::atMost(p, alpha);
      if (significant && low > 1 + threshold)
         return Slower;
      if (significant && high < 1 - threshold)
         return Faster;
      if (low >= 1 - threshold && high <= 1 + threshold)
         return Same;
      return Unsure;
   }

   // Whether a row's gate bound lies above 1 + percent / 100.
   static bool beyond(double gateLow, double percent) { return gateLow > 1 + percent / 100; }

   // What the gate finds with `--fail-slower percent`: success, gateSlower
   // (a row is slower beyond `percent` for certain) or gateUnjudged (a row
   // could not be judged, and none is slower); one line for each row that
   // fails or cannot be judged.
   struct Gate {
      Exit::Status status = Exit::success;
      std::vector<std::string> lines;
      // What the gate's answer leaves out, whatever it is.
      std::vector<std::string> warnings;
   };

   Gate gate(double percent) const {
      Gate result;
      if (const int open = rowsOpenBy(percent); open > 0)
         result.warnings.push_back(
             "readings of " + std::to_string(digits) + " digits leave the ratios of " +
             std::to_string(open) + (open == 1 ? " row" : " rows") +
             " open by more than the limit of " + Format::number(percent) +
             "% alone: the gate finds a slowdown there only once it is that much larger; " +
             exactAdvice);
      if (!settings.interleaved && !settings.allowDrift && !drift.empty()) {
         result.status = Exit::gateUnjudged;
         result.lines.push_back("could not judge: " + driftsText() +
                                ": runs taken one side after the other turn a drift into a "
                                "difference; take them interleaved (compare --run), or judge "
                                "them as they are with --allow-drift");
         return result;
      }
      bool slowerFound = false, unjudged = false;
      std::vector<std::string> slowerLines, unjudgedLines;
      const std::vector<double> bounds = gateBounds(percent);
      const std::vector<double> otherBounds =
          without ? without->gateBounds(percent) : std::vector<double>();
      std::size_t at = 0;
      forEachRow([&](const Row& r, const std::string& what, const Row* other) {
         const double low = bounds[at];
         const double otherLow = other ? otherBounds[at] : NAN;
         ++at;
         if (r.judged && beyond(low, percent)) {
            slowerFound = true;
            slowerLines.push_back(slowerLine(what, r, low, percent, ""));
         } else if (other && other->judged && beyond(otherLow, percent)) {
            slowerFound = true;
            slowerLines.push_back(
                slowerLine(what, *other, otherLow, percent, " without the slow runs"));
         } else if (!r.judged || std::isnan(r.gateLow)) {
            unjudged = true;
            unjudgedLines.push_back("could not judge " + what + ": " + reason(r));
         }
      });
      if (slowerFound) {
         result.status = Exit::gateSlower;
         result.lines = slowerLines;
      } else if (unjudged) {
         result.status = Exit::gateUnjudged;
         result.lines = unjudgedLines;
      }
      return result;
   }

   // "vectors 2, style pure c, size 515", "the geometric mean".
   static std::string cellName(int sum, int style, int size) {
      return vecsum::Cell{sum, style, size}.keyed();
   }

   // How many rows' printed figures alone leave their ratio open by more
   // than `percent` (none of readings of full precision).
   int rowsOpenBy(double percent) const {
      int open = 0;
      forEachRow([&](const Row& r, const std::string&, const Row*) {
         open += digits > 0 && r.resolutionPercent > percent;
      });
      return open;
   }

   // For the headline: the rows kept from a verdict by the readings'
   // digits, and what to do; empty where none is.
   std::string resolutionText() const {
      int held = 0;
      forEachRow(
          [&](const Row& r, const std::string&, const Row*) { held += r.resolutionLimited; });
      if (held == 0)
         return "";
      return std::to_string(held) + " of " + std::to_string(gateRows) +
             " rows held back by readings of " + std::to_string(digits) +
             " digits, too coarse for the threshold of " +
             Format::number(settings.thresholdPercent) + "%: " + exactAdvice;
   }

   // The drifts found, without advice.
   std::string driftsText() const {
      std::string text;
      for (const Drift& d : drift)
         text += (text.empty() ? "" : "; ") + std::string("the ") + std::to_string(d.runs) + " " +
                 (d.side == 0 ? "BASE" : "NEW") + " runs grow " +
                 (d.tau > 0 ? "slower" : "faster") + " over their " +
                 (d.byTime ? "start times" : "order") + " (Kendall tau " +
                 Format::number(d.tau, 2) + ", p = " + Format::number(d.p, 2) + ")";
      return text;
   }

   // The verdicts of all the cells, "36 slower" or "30 same, 6 unsure".
   static std::string counts(const Comparison& comparison) {
      int n[4] = {0, 0, 0, 0};
      for (int sum = 0; sum < Layout::sumCount; ++sum)
         for (int style = 0; style < Layout::styleCount; ++style)
            for (int size = 0; size < Layout::sizeCount; ++size)
               ++n[comparison.rows[sum][style][size].verdict];
      std::string text;
      for (int v = 0; v < 4; ++v)
         if (n[v] > 0)
            text += (text.empty() ? "" : ", ") + std::to_string(n[v]) + " " +
                    name(static_cast<Verdict>(v));
      return text;
   }

   // What to do about readings of few digits.
   static constexpr const char* exactAdvice =
       "take the runs with compare --run, or compare saved readings (--save), which are exact";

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
              const Settings& settings, bool checkRuns)
       : settings(settings)
       , readings(base, fresh) {
      const Sides sides = {&base, &fresh};
      Logs logs[2];
      LogBounds bounds[2];
      for (int side = 0; side < 2; ++side) {
         logs[side] = logsOf(*sides[side]);
         bounds[side] = boundsOf(*sides[side], logs[side]);
         for (const Readings& run : *sides[side])
            if (run.digits > 0 && (digits == 0 || run.digits < digits))
               digits = run.digits;
      }
      pairs = settings.interleaved && base.size() == fresh.size() && base.size() >= pairsNeeded() &&
              base.size() <= SignedRank::walshLimit;
      const std::vector<std::size_t> whole = wholeCells(logs);
      usedCells = static_cast<int>(whole.size());
      compareCells(base, fresh, logs, bounds);
      const Scores scores = scoresOver(whole, logs, bounds);
      compareOverall(base.size(), fresh.size(), whole.empty(), scores);
      if (jointGate())
         jointTest(logs, scores.values);
      if (!checkRuns || whole.empty())
         return;
      checkSides(sides, scores);
      if (!slow.empty())
         compareWithoutSlowRuns(sides);
   }

   // The cells whose readings are whole in every run of both sides.
   static std::vector<std::size_t> wholeCells(const Logs (&logs)[2]) {
      std::vector<std::size_t> whole;
      for (std::size_t c = 0; c < static_cast<std::size_t>(cellCount); ++c) {
         bool fine = true;
         for (int side = 0; side < 2; ++side)
            for (const std::vector<double>& run : logs[side])
               fine = fine && std::isfinite(run[c]);
         if (fine)
            whole.push_back(c);
      }
      return whole;
   }

   // The row of every cell: its test, its medians and its noise.
   void compareCells(const std::vector<Readings>& base, const std::vector<Readings>& fresh,
                     const Logs (&logs)[2], const LogBounds (&bounds)[2]) {
      for (const auto& [sum, style, size] : vecsum::Cell::all()) {
         const std::size_t c = index(sum, style, size);
         Row& row = rows[sum][style][size];
         row = compare(column(logs[0], c), column(logs[1], c), column(bounds[0], c),
                       column(bounds[1], c));
         const Statistics baseCycles = perElement(base, sum, style, size);
         const Statistics newCycles = perElement(fresh, sum, style, size);
         row.baseMedian = static_cast<double>(baseCycles.median());
         row.newMedian = static_cast<double>(newCycles.median());
         row.baseNoise = static_cast<double>(baseCycles.deviationPercent());
         row.newNoise = static_cast<double>(newCycles.deviationPercent());
      }
   }

   static Scores scoresOver(const std::vector<std::size_t>& whole, const Logs (&logs)[2],
                            const LogBounds (&bounds)[2]) {
      Scores scores;
      for (int side = 0; side < 2; ++side)
         for (std::size_t r = 0; r < logs[side].size(); ++r) {
            const double share = 1 / static_cast<double>(whole.size());
            double score = 0;
            Bounds range{0, 0};
            std::vector<double> kept;
            for (const std::size_t c : whole) {
               score += logs[side][r][c] * share;
               range.low += bounds[side][r][c].low * share;
               range.high += bounds[side][r][c].high * share;
               kept.push_back(logs[side][r][c]);
            }
            scores.values[side].push_back(score);
            scores.bounds[side].push_back(range);
            scores.wholeLogs[side].push_back(kept);
         }
      return scores;
   }

   // The geometric mean's row, of the runs' scores; `none`: no cell has
   // whole readings.
   void compareOverall(std::size_t baseRuns, std::size_t newRuns, bool none, const Scores& scores) {
      if (none) {
         overall.baseRuns = baseRuns;
         overall.newRuns = newRuns;
         overall.note = "no cell has readings of cycles above zero in every run";
         return;
      }
      const std::vector<double>(&values)[2] = scores.values;
      overall = compare(values[0], values[1], scores.bounds[0], scores.bounds[1]);
      overall.baseMedian = median(values[0]);
      overall.newMedian = median(values[1]);
      overall.baseNoise = spread(values[0]);
      overall.newNoise = spread(values[1]);
      if (usedCells < cellCount)
         overall.note =
             join("over the " + std::to_string(usedCells) + " of " + std::to_string(cellCount) +
                      " cells whose readings are all above zero",
                  overall.note);
   }

   // The runs slow in all cells, and the drift of each side.
   void checkSides(const Sides& sides, const Scores& scores) {
      for (int side = 0; side < 2; ++side) {
         for (const RunChecks::SlowRun& s : RunChecks::slowRuns(scores.wholeLogs[side]))
            slow.push_back({side, s.run, (*sides[side])[s.run].taken, s.percent});
         const std::vector<std::size_t> order = runOrder(*sides[side]);
         std::vector<double> ordered;
         for (const std::size_t r : order)
            ordered.push_back(scores.values[side][r]);
         // Each side at alpha / 2: a drift line in at most alpha of the
         // comparisons of runs that do not drift, over both sides.
         const RunChecks::Trend trend = RunChecks::trend(ordered);
         if (MannWhitney::atMost(trend.p, settings.alpha / 2))
            drift.push_back({side, ordered.size(), trend.tau, trend.p, byTime(*sides[side])});
      }
   }

   // The same comparison without the slow runs; paired, a slow run takes
   // its pair with it.
   void compareWithoutSlowRuns(const Sides& sides) {
      std::vector<Readings> kept[2];
      for (int side = 0; side < 2; ++side)
         for (std::size_t r = 0; r < sides[side]->size(); ++r) {
            bool isSlow = false;
            for (const SlowRun& s : slow)
               isSlow = isSlow || ((s.side == side || pairs) && s.run == r);
            if (!isSlow)
               kept[side].push_back((*sides[side])[r]);
         }
      without = std::make_shared<const Comparison>(Comparison(kept[0], kept[1], settings, false));
   }

   static std::size_t index(int sum, int style, int size) {
      const auto at = [](int i) { return static_cast<std::size_t>(i); };
      return (at(sum) * Layout::styleCount + at(style)) * Layout::sizeCount + at(size);
   }

   // Calls `visit(row, name, the row without the slow runs or null)` for
   // every cell, then for the geometric mean.
   template <typename Visit>
   void forEachRow(Visit visit) const {
      for (int sum = 0; sum < Layout::sumCount; ++sum)
         for (int style = 0; style < Layout::styleCount; ++style)
            for (int size = 0; size < Layout::sizeCount; ++size)
               visit(rows[sum][style][size], cellName(sum, style, size),
                     without ? &without->rows[sum][style][size] : nullptr);
      visit(overall, "the geometric mean", without ? &without->overall : nullptr);
   }

   // The gate's bound of every row, in the order of forEachRow, at the
   // limit of `percent`: each row's own (gateLow), or of paired runs of full
   // precision those of the joint sign-flip test of all rows, where a row
   // is beyond the limit (NaN where it is not).
   std::vector<double> gateBounds(double percent) const {
      std::vector<double> bounds;
      if (!joint) {
         forEachRow(
             [&](const Row& r, const std::string&, const Row*) { bounds.push_back(r.gateLow); });
         return bounds;
      }
      const double limit = std::log1p(percent / 100);
      const std::vector<double> p = joint->adjusted(limit);
      for (const int j : jointOf)
         bounds.push_back(
             j >= 0 && MannWhitney::atMost(p[static_cast<std::size_t>(j)], settings.alpha)
                 ? std::exp(joint->bound(static_cast<std::size_t>(j), limit, settings.alpha))
                 : NAN);
      return bounds;
   }

   // The rows of the joint test: every judged row's pairs' differences.
   void jointTest(const std::vector<std::vector<double>> (&logs)[2],
                  const std::vector<double> (&scores)[2]) {
      std::vector<std::vector<double>> differences;
      const auto add = [&](bool judged, const std::vector<double>& row) {
         jointOf.push_back(judged ? static_cast<int>(differences.size()) : -1);
         if (judged)
            differences.push_back(row);
      };
      for (std::size_t c = 0; c < static_cast<std::size_t>(cellCount); ++c) {
         std::vector<double> row;
         for (std::size_t i = 0; i < logs[0].size(); ++i)
            row.push_back(logs[1][i][c] - logs[0][i][c]);
         const int sum = static_cast<int>(c) / (Layout::styleCount * Layout::sizeCount);
         const int style = static_cast<int>(c) / Layout::sizeCount % Layout::styleCount;
         const int size = static_cast<int>(c) % Layout::sizeCount;
         add(rows[sum][style][size].judged, row);
      }
      std::vector<double> means;
      for (std::size_t i = 0; i < scores[0].size(); ++i)
         means.push_back(scores[1][i] - scores[0][i]);
      add(overall.judged, means);
      if (!differences.empty())
         joint = std::make_shared<const SignFlipMaximum>(differences);
   }

   static std::string slowerLine(const std::string& what, const Row& r, double gateLow,
                                 double percent, const std::string& how) {
      return (what == "the geometric mean" ? std::string("the geometric mean is slower")
                                           : "a cell is slower") +
             " by more than " + Format::number(percent) + "%" + how + ": " + what +
             ", NEW / BASE at least " + Format::number(gateLow, 4) + " (ratio " +
             Format::number(r.ratio, 4) + ")";
   }

   std::string reason(const Row& r) const {
      const std::size_t needed = gateRunsNeeded();
      if (!r.judged && !r.note.empty())
         return r.note + (r.baseRuns < needed || r.newRuns < needed
                              ? "; the gate needs " + std::to_string(needed) + " runs a side"
                              : "");
      return std::to_string(r.baseRuns) + " and " + std::to_string(r.newRuns) +
             " runs are too few for the gate's bound at confidence 1 - alpha / " +
             std::to_string(gateRows) + "; it needs " + std::to_string(gateRunsNeeded()) +
             " runs a side";
   }

   static std::string join(const std::string& a, const std::string& b) {
      return a.empty() ? b : b.empty() ? a : a + "; " + b;
   }

   // The fewest runs a side for p <= alpha.
   std::size_t runsForVerdict() const {
      return pairs ? SignedRank::needed(settings.alpha) : MannWhitney::runsNeeded(settings.alpha);
   }

   // The logarithms of cycles per element, run by run and cell by cell; NaN
   // for a reading that has none (zero cycles, or not a number).
   static std::vector<std::vector<double>> logsOf(const std::vector<Readings>& runs) {
      std::vector<std::vector<double>> values;
      for (const Readings& run : runs) {
         std::vector<double> cells(static_cast<std::size_t>(cellCount));
         for (int sum = 0; sum < Layout::sumCount; ++sum)
            for (int style = 0; style < Layout::styleCount; ++style)
               for (int size = 0; size < Layout::sizeCount; ++size) {
                  const long double elements =
                      static_cast<long double>(run.repetitions) * Layout::size(size);
                  const long double cycles = run.results.cycles[sum][style][size] / elements;
                  const double value = cycles > 0 ? static_cast<double>(std::log(cycles)) : NAN;
                  cells[index(sum, style, size)] = std::isfinite(value) ? value : NAN;
               }
         values.push_back(cells);
      }
      return values;
   }

   // The intervals of the logarithms of cycles per element `logs` that the
   // readings' printed figures allow, run by run and cell by cell (of
   // readings of full precision, the logarithms themselves).
   static std::vector<std::vector<Bounds>> boundsOf(const std::vector<Readings>& runs,
                                                    const std::vector<std::vector<double>>& logs) {
      std::vector<std::vector<Bounds>> values;
      for (std::size_t r = 0; r < runs.size(); ++r) {
         std::vector<Bounds> cells(static_cast<std::size_t>(cellCount));
         for (int sum = 0; sum < Layout::sumCount; ++sum)
            for (int style = 0; style < Layout::styleCount; ++style)
               for (int size = 0; size < Layout::sizeCount; ++size) {
                  const std::size_t c = index(sum, style, size);
                  const Bounds around = Resolution::offsets(
                      static_cast<double>(runs[r].results.cycles[sum][style][size]),
                      runs[r].digits);
                  cells[c] = {logs[r][c] + around.low, logs[r][c] + around.high};
               }
         values.push_back(cells);
      }
      return values;
   }

   template <typename Value>
   static std::vector<Value> column(const std::vector<std::vector<Value>>& values, std::size_t c) {
      std::vector<Value> found;
      for (const std::vector<Value>& run : values)
         found.push_back(run[c]);
      return found;
   }

   // The order the runs were taken in: by their saved start times where
   // every run has one and they differ, otherwise as given.
   static std::vector<std::size_t> runOrder(const std::vector<Readings>& runs) {
      std::vector<std::size_t> order;
      for (std::size_t r = 0; r < runs.size(); ++r)
         order.push_back(r);
      if (byTime(runs))
         std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return runs[a].taken < runs[b].taken;
         });
      return order;
   }

   static bool byTime(const std::vector<Readings>& runs) {
      bool differ = false;
      for (const Readings& run : runs) {
         if (run.taken.empty())
            return false;
         differ = differ || run.taken != runs.front().taken;
      }
      return differ;
   }

   static Statistics perElement(const std::vector<Readings>& runs, int sum, int style, int size) {
      std::vector<long double> values;
      for (const Readings& run : runs)
         values.push_back(run.results.cycles[sum][style][size] /
                          (static_cast<long double>(run.repetitions) * Layout::size(size)));
      return Statistics(values);
   }

   static double median(const std::vector<double>& logs) {
      std::vector<long double> values;
      for (const double value : logs)
         values.push_back(std::exp(static_cast<long double>(value)));
      return static_cast<double>(Statistics(values).median());
   }

   static double spread(const std::vector<double>& logs) {
      std::vector<long double> values;
      for (const double value : logs)
         values.push_back(std::exp(static_cast<long double>(value)));
      return static_cast<double>(Statistics(values).deviationPercent());
   }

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
                     const Column& yb) const {
      const MannWhitney test(x, y, settings.alpha);
      const BoundedShift::Interval interval =
          BoundedShift::unpaired(xb, yb, MannWhitney::order(x.size(), y.size(), settings.alpha / 2),
                                 MannWhitney::order(x.size(), y.size(), gateLevel()));
      return {test.shift(), interval.low, interval.high,   interval.lower,
              test.p(),     test.exact(), test.reachable()};
   }

   // Pairs of runs, the i-th of each side: the signed-rank test of their
   // log ratios.
   Estimate paired(const std::vector<double>& x, const std::vector<double>& y, const Column& xb,
                   const Column& yb) const {
      std::vector<double> differences;
      Column ranges;
      for (std::size_t i = 0; i < x.size(); ++i) {
         differences.push_back(y[i] - x[i]);
         ranges.push_back(BoundedShift::difference(xb[i], yb[i]));
      }
      const SignedRank centre(differences, settings.alpha);
      const SignedRankTest test(differences);
      const std::size_t n = differences.size();
      const BoundedShift::Interval interval = BoundedShift::paired(
          ranges, SignedRank::order(n, settings.alpha / 2), SignedRank::order(n, gateLevel()));
      return {centre.estimate(),
              interval.low,
              interval.high,
              interval.lower,
              test.p(),
              test.exact(),
              MannWhitney::atMost(SignedRankTest::smallestP(n), settings.alpha)};
   }

   // How far the printed figures alone leave the ratio of two sides open:
   // the widest interval of a reading of each side, half of it each.
   static double resolutionPercent(const Column& xb, const Column& yb) {
      double widest[2] = {0, 0};
      const Column* sides[2] = {&xb, &yb};
      for (int side = 0; side < 2; ++side)
         for (const Bounds& b : *sides[side])
            widest[side] = std::max(widest[side], (b.high - b.low) / 2);
      return 100 * std::expm1(widest[0] + widest[1]);
   }

   Row compare(const std::vector<double>& x, const std::vector<double>& y, const Column& xb,
               const Column& yb) const {
      Row row;
      row.baseRuns = x.size();
      row.newRuns = y.size();
      const std::vector<double>* sides[2] = {&x, &y};
      for (int side = 0; side < 2; ++side)
         for (std::size_t r = 0; r < sides[side]->size(); ++r)
            if (!std::isfinite((*sides[side])[r])) {
               row.note = "no cycles in run " + std::to_string(r + 1) + " of " +
                          (side == 0 ? "BASE" : "NEW");
               return row;
            }
      if (x.empty() || y.empty()) {
         row.note = std::string(x.empty() ? "BASE" : "NEW") + " has no runs";
         return row;
      }
      const Estimate test = pairs ? paired(x, y, xb, yb) : unpaired(x, y, xb, yb);
      row.ratio = std::exp(test.shift);
      row.low = std::exp(test.low);
      row.high = std::exp(test.high);
      row.gateLow = std::exp(test.lower);
      row.p = test.p;
      row.exact = test.exact;
      row.resolutionPercent = digits > 0 ? resolutionPercent(xb, yb) : 0;
      const double threshold = settings.thresholdPercent / 100;
      const double halfWidth = (test.high - test.low) / 2;
      row.detectablePercent = 100 * ((1 + threshold) * std::exp(halfWidth) - 1);
      for (int side = 0; side < 2; ++side)
         if (sides[side]->size() < minimumRuns) {
            row.note = std::string(side == 0 ? "BASE" : "NEW") + " has " +
                       std::to_string(sides[side]->size()) +
                       (sides[side]->size() == 1 ? " run" : " runs") +
                       "; each side needs at least " + std::to_string(minimumRuns);
            row.gateLow = NAN;
            return row;
         }
      if (!test.reachable || !std::isfinite(row.low)) {
         row.note = std::to_string(x.size()) + " and " + std::to_string(y.size()) +
                    " runs cannot reach p <= " + Format::number(settings.alpha) + "; " +
                    std::to_string(runsNeeded()) + " runs a side can";
         row.gateLow = NAN;
         return row;
      }
      row.judged = true;
      row.verdict = decide(row.low, row.high, row.p, settings.thresholdPercent, settings.alpha);
      if (row.verdict == Unsure)
         explainUnsure(row, test.shift, halfWidth);
      return row;
   }

   // Why a judged row is unsure: the readings' digits, or an interval wider
   // than the threshold, with about how many runs a side would decide it.
   void explainUnsure(Row& row, double shift, double halfWidth) const {
      if (row.resolutionPercent >= settings.thresholdPercent) {
         row.resolutionLimited = true;
         row.note = "readings of " + std::to_string(digits) + " digits leave the ratio open by " +
                    Format::number(row.resolutionPercent, 2) +
                    "% alone, as much as the threshold or more; " + exactAdvice;
         return;
      }
      // The interval must narrow to the distance between the estimate and
      // the threshold: within it for `same`, beyond it otherwise.
      const double threshold = settings.thresholdPercent / 100;
      const double distance = std::fabs(std::fabs(shift) - std::log1p(threshold));
      const double scale =
          1.0 / static_cast<double>(row.baseRuns) + 1.0 / static_cast<double>(row.newRuns);
      if (distance > 1e-9 && halfWidth > 0) {
         const double runs = 2 * halfWidth * halfWidth / (scale * distance * distance);
         if (runs < 1e6)
            row.runsToDecide = std::max(static_cast<std::size_t>(std::ceil(runs)),
                                        std::max(row.baseRuns, row.newRuns) + 1);
      }
      row.note = "interval wider than the threshold; smallest detectable change " +
                 Format::number(row.detectablePercent, 2) + "%";
   }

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
