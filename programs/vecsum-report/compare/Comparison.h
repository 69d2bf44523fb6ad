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
#include "programs/vecsum-report/statistics/MannWhitney.h"
#include "programs/vecsum-report/statistics/RunChecks.h"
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
class Comparison {
public:
   enum Verdict { Slower, Faster, Same, Unsure };

   struct Settings {
      // The noise threshold: differences within it are `same`.
      double thresholdPercent = 2;
      double alpha = 0.05;
      // Whether the runs of the two sides were taken interleaved.
      bool interleaved = false;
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
   std::size_t gateRunsNeeded() const { return gateRunsFor(settings.alpha); }
   // The same at `alpha`, before any runs are taken.
   static std::size_t gateRunsFor(double alpha) {
      return std::max(minimumRuns, MannWhitney::runsFor(alpha / gateRows));
   }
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
   };

   Gate gate(double percent) const {
      Gate result;
      bool slowerFound = false, unjudged = false;
      std::vector<std::string> slowerLines, unjudgedLines;
      forEachRow([&](const Row& r, const std::string& what, const Row* other) {
         if (r.judged && beyond(r.gateLow, percent)) {
            slowerFound = true;
            slowerLines.push_back(slowerLine(what, r, percent, ""));
         } else if (other && other->judged && beyond(other->gateLow, percent)) {
            slowerFound = true;
            slowerLines.push_back(slowerLine(what, *other, percent, " without the slow runs"));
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

   // How many runs a side would decide the unsure rows: a line for under
   // the table.
   std::string decision() const {
      std::size_t unsure = 0, most = 0, stuck = 0;
      forEachRow([&](const Row& r, const std::string&, const Row*) {
         if (r.verdict != Unsure)
            return;
         ++unsure;
         if (r.runsToDecide == 0)
            ++stuck;
         else
            most = std::max(most, r.runsToDecide);
      });
      if (unsure == 0)
         return "none";
      std::string text = std::to_string(unsure) + (unsure == 1 ? " row" : " rows");
      if (most > 0)
         text += "; about " + std::to_string(most) + " runs a side would decide " +
                 (stuck == 0 ? std::string(unsure == 1 ? "it" : "them")
                             : std::to_string(unsure - stuck) + " of them");
      if (stuck > 0)
         text += "; " + std::to_string(stuck) + (stuck == 1 ? " lies" : " lie") +
                 " at the threshold, where no count of runs decides";
      return text;
   }

   // The slow runs in one line, "none" without any.
   std::string slowRunsText() const {
      if (slow.empty())
         return "none";
      std::string text;
      for (const SlowRun& s : slow) {
         text += (text.empty() ? "" : "; ") + std::string("run ") + std::to_string(s.run + 1) +
                 " of " + (s.side == 0 ? "BASE" : "NEW") +
                 (s.taken.empty() ? "" : " (taken " + s.taken + ")") +
                 " is slower in all cells by " + Format::number(s.percent, 3) + "%";
      }
      if (without) {
         int changed = 0;
         forEachRow([&](const Row& r, const std::string&, const Row* other) {
            changed += other && other->verdict != r.verdict;
         });
         const Row& mean = without->overall;
         text += "; without: " + counts(*without) + ", geometric mean " + name(mean.verdict) +
                 " (" + Format::number(mean.ratio, 4) + "), " + std::to_string(changed) +
                 (changed == 1 ? " verdict" : " verdicts") + " changed";
      }
      return text;
   }

   // The drifts in one line with the advice against them, "none" without.
   std::string driftText() const {
      if (drift.empty())
         return "none";
      std::string text;
      for (const Drift& d : drift)
         text += (text.empty() ? "" : "; ") + std::string("the ") + std::to_string(d.runs) + " " +
                 (d.side == 0 ? "BASE" : "NEW") + " runs grow " +
                 (d.tau > 0 ? "slower" : "faster") + " over their " +
                 (d.byTime ? "start times" : "order") + " (Kendall tau " +
                 Format::number(d.tau, 2) + ", p = " + Format::number(d.p, 2) + ")";
      text += settings.interleaved
                  ? "; interleaved, the drift falls on both sides alike"
                  : "; take the runs interleaved (compare --run) so that a drift falls on both "
                    "sides alike";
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

private:
   Comparison(const std::vector<Readings>& base, const std::vector<Readings>& fresh,
              const Settings& settings, bool checkRuns)
       : settings(settings)
       , readings(base, fresh) {
      const std::vector<Readings>* sides[2] = {&base, &fresh};
      std::vector<std::vector<double>> logs[2];
      for (int side = 0; side < 2; ++side)
         logs[side] = logsOf(*sides[side]);

      // The cells whose readings are whole in every run of both sides.
      std::vector<std::size_t> whole;
      for (std::size_t c = 0; c < static_cast<std::size_t>(cellCount); ++c) {
         bool fine = true;
         for (int side = 0; side < 2; ++side)
            for (const std::vector<double>& run : logs[side])
               fine = fine && std::isfinite(run[c]);
         if (fine)
            whole.push_back(c);
      }
      usedCells = static_cast<int>(whole.size());

      for (int sum = 0; sum < Layout::sumCount; ++sum)
         for (int style = 0; style < Layout::styleCount; ++style)
            for (int size = 0; size < Layout::sizeCount; ++size) {
               const std::size_t c = index(sum, style, size);
               Row& row = rows[sum][style][size];
               row = compare(column(logs[0], c), column(logs[1], c));
               const Statistics baseCycles = perElement(base, sum, style, size);
               const Statistics newCycles = perElement(fresh, sum, style, size);
               row.baseMedian = static_cast<double>(baseCycles.median());
               row.newMedian = static_cast<double>(newCycles.median());
               row.baseNoise = static_cast<double>(baseCycles.deviationPercent());
               row.newNoise = static_cast<double>(newCycles.deviationPercent());
            }

      std::vector<double> scores[2];
      std::vector<std::vector<double>> wholeLogs[2];
      for (int side = 0; side < 2; ++side)
         for (const std::vector<double>& run : logs[side]) {
            double score = 0;
            std::vector<double> kept;
            for (const std::size_t c : whole) {
               score += run[c] / static_cast<double>(whole.size());
               kept.push_back(run[c]);
            }
            scores[side].push_back(score);
            wholeLogs[side].push_back(kept);
         }
      if (whole.empty()) {
         overall.baseRuns = base.size();
         overall.newRuns = fresh.size();
         overall.note = "no cell has readings of cycles above zero in every run";
      } else {
         overall = compare(scores[0], scores[1]);
         overall.baseMedian = median(scores[0]);
         overall.newMedian = median(scores[1]);
         overall.baseNoise = spread(scores[0]);
         overall.newNoise = spread(scores[1]);
         if (usedCells < cellCount)
            overall.note =
                join("over the " + std::to_string(usedCells) + " of " + std::to_string(cellCount) +
                         " cells whose readings are all above zero",
                     overall.note);
      }

      if (!checkRuns || whole.empty())
         return;
      for (int side = 0; side < 2; ++side) {
         for (const RunChecks::SlowRun& s : RunChecks::slowRuns(wholeLogs[side]))
            slow.push_back({side, s.run, (*sides[side])[s.run].taken, s.percent});
         const std::vector<std::size_t> order = runOrder(*sides[side]);
         std::vector<double> ordered;
         for (const std::size_t r : order)
            ordered.push_back(scores[side][r]);
         const RunChecks::Trend trend = RunChecks::trend(ordered);
         if (MannWhitney::atMost(trend.p, settings.alpha))
            drift.push_back({side, ordered.size(), trend.tau, trend.p, byTime(*sides[side])});
      }
      if (!slow.empty()) {
         std::vector<Readings> kept[2];
         for (int side = 0; side < 2; ++side)
            for (std::size_t r = 0; r < sides[side]->size(); ++r) {
               bool isSlow = false;
               for (const SlowRun& s : slow)
                  isSlow = isSlow || (s.side == side && s.run == r);
               if (!isSlow)
                  kept[side].push_back((*sides[side])[r]);
            }
         without =
             std::make_shared<const Comparison>(Comparison(kept[0], kept[1], settings, false));
      }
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

   static std::string slowerLine(const std::string& what, const Row& r, double percent,
                                 const std::string& how) {
      return (what == "the geometric mean" ? std::string("the geometric mean is slower")
                                           : "a cell is slower") +
             " by more than " + Format::number(percent) + "%" + how + ": " + what +
             ", NEW / BASE at least " + Format::number(r.gateLow, 4) + " (ratio " +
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
   std::size_t runsForVerdict() const { return MannWhitney::runsNeeded(settings.alpha); }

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

   static std::vector<double> column(const std::vector<std::vector<double>>& logs, std::size_t c) {
      std::vector<double> values;
      for (const std::vector<double>& run : logs)
         values.push_back(run[c]);
      return values;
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

   Row compare(const std::vector<double>& x, const std::vector<double>& y) const {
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
      const MannWhitney test(x, y, settings.alpha, gateLevel());
      row.ratio = std::exp(test.shift());
      row.low = std::exp(test.low());
      row.high = std::exp(test.high());
      row.gateLow = std::exp(test.lower());
      row.p = test.p();
      row.exact = test.exact();
      const double threshold = settings.thresholdPercent / 100;
      const double halfWidth = (test.high() - test.low()) / 2;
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
      if (!test.reachable() || !std::isfinite(row.low)) {
         row.note = std::to_string(x.size()) + " and " + std::to_string(y.size()) +
                    " runs cannot reach p <= " + Format::number(settings.alpha) + "; " +
                    std::to_string(runsNeeded()) + " runs a side can";
         row.gateLow = NAN;
         return row;
      }
      row.judged = true;
      row.verdict = decide(row.low, row.high, row.p, settings.thresholdPercent, settings.alpha);
      if (row.verdict == Unsure) {
         // The interval must narrow to the distance between the estimate
         // and the threshold: within it for `same`, beyond it otherwise.
         const double distance = std::fabs(std::fabs(test.shift()) - std::log1p(threshold));
         const double scale = 1.0 / static_cast<double>(x.size()) + 1.0 / y.size();
         if (distance > 1e-9 && halfWidth > 0) {
            const double runs = 2 * halfWidth * halfWidth / (scale * distance * distance);
            if (runs < 1e6)
               row.runsToDecide = std::max(static_cast<std::size_t>(std::ceil(runs)),
                                           std::max(x.size(), y.size()) + 1);
         }
         row.note = "interval wider than the threshold; smallest detectable change " +
                    Format::number(row.detectablePercent, 2) + "%";
      }
      return row;
   }

   Settings settings;
   Precision readings;
   Row rows[Layout::sumCount][Layout::styleCount][Layout::sizeCount];
   Row overall;
   int usedCells = cellCount;
   std::vector<SlowRun> slow;
   std::vector<Drift> drift;
   std::shared_ptr<const Comparison> without;
};

} // namespace vecsum
