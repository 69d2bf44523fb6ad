/*
 * Turns the cycles of two sets of runs into logarithms per element, tests each cell and the mean
 * over the cells, and judges from the resulting rows whether the new side is slower. The
 * constructor does all the work in a fixed order: precision and pairing first, as every test
 * depends on them, then the rows, then the joint test, which needs to know which rows were judged.
 * Last it looks for slow runs and drift, and may build a second comparison without the slow runs.
 * The gate and the counts afterwards just read these results.
 */
#include "programs/vecsum-report/compare/Comparison.h"

#include <algorithm>
#include <cmath>

#include "programs/vecsum-report/statistics/BoundedShift.h"
#include "programs/vecsum-report/statistics/MannWhitney.h"
#include "programs/vecsum-report/statistics/RunChecks.h"
#include "programs/vecsum-report/statistics/SignedRank.h"
#include "programs/vecsum-report/statistics/SignedRankTest.h"

namespace vecsum {

// The order matters beyond this method: it is that of index(), with the geometric mean last, and
// gateBounds and jointOf are matched to the rows by position alone.
template <typename Visit>
void Comparison::forEachRow(Visit visit) const {
   for (int sum = 0; sum < Layout::sumCount; ++sum)
      for (int style = 0; style < Layout::styleCount; ++style)
         for (int size = 0; size < Layout::sizeCount; ++size)
            visit(rows[sum][style][size], std::optional<Cell>(Cell{sum, style, size}),
                  without ? &without->rows[sum][style][size] : nullptr);
   visit(overall, std::optional<Cell>(), without ? &without->overall : nullptr);
}

template <typename Value>
std::vector<Value> Comparison::column(const std::vector<std::vector<Value>>& values,
                                      std::size_t c) {
   std::vector<Value> found;
   for (const std::vector<Value>& run : values)
      found.push_back(run[c]);
   return found;
}

// `checkRuns` is false for the comparison that compareWithoutSlowRuns builds, which ends the
// recursion after one level.
Comparison::Comparison(const std::vector<Readings>& base, const std::vector<Readings>& fresh,
                       const Settings& settings, bool checkRuns)
    : settings(settings)
    , readings(base, fresh) {
   const Sides sides = {&base, &fresh};
   Logs logs[2];
   LogBounds bounds[2];
   for (int side = 0; side < 2; ++side) {
      logs[side] = logsOf(*sides[side]);
      bounds[side] = boundsOf(*sides[side], logs[side]);
      // Keeps the fewest digits of any printed reading. As 0 stands for full precision it is
      // passed over: runs of 0, 6 and 4 digits give 4.
      for (const Readings& run : *sides[side])
         if (run.digits > 0 && (digits == 0 || run.digits < digits))
            digits = run.digits;
   }
   // Pairs are matched by position, so the sides must be equally long. This must be settled before
   // compareCells, since compare() chooses its test by `pairs`.
   pairs = settings.interleaved && base.size() == fresh.size() && base.size() >= pairsNeeded() &&
           base.size() <= SignedRank::walshLimit;
   const std::vector<std::size_t> whole = wholeCells(logs);
   usedCells = static_cast<int>(whole.size());
   compareCells(base, fresh, logs, bounds);
   const Scores scores = scoresOver(whole, logs, bounds);
   compareOverall(base.size(), fresh.size(), whole.empty(), scores);
   // Must follow both compare steps, because jointTest takes in just the rows they marked as
   // judged.
   if (jointGate())
      jointTest(logs, scores.values);
   if (!checkRuns || whole.empty())
      return;
   checkSides(sides, scores);
   if (!slow.empty())
      compareWithoutSlowRuns(sides);
}

// The findings point to rows of this comparison or of the one without slow runs, so the result
// must not outlive this object.
Comparison::Gate Comparison::gate(double percent) const {
   Gate result;
   result.percent = percent;
   // Set before the early return for drift, so that the count comes with every answer.
   result.openRows = rowsOpenBy(percent);
   if (!settings.interleaved && !settings.allowDrift && !drift.empty()) {
      result.status = Exit::gateUnjudged;
      result.drifted = true;
      return result;
   }
   std::vector<Gate::Finding> slower, unjudged;
   const std::vector<double> bounds = gateBounds(percent);
   const std::vector<double> otherBounds =
       without ? without->gateBounds(percent) : std::vector<double>();
   std::size_t at = 0;
   // Visits the rows in the order in which both lists of bounds were filled; `at` must advance
   // once per row, whatever the branch.
   forEachRow([&](const Row& r, const std::optional<Cell>& cell, const Row* other) {
      const double low = bounds[at];
      const double otherLow = other ? otherBounds[at] : NAN;
      ++at;
      // A row slower only without the slow runs still counts as slower. The last branch looks at
      // the row's own gateLow, not at `low`: in the joint test a NaN in `low` can merely mean that
      // the row is not beyond the limit, which is no failure to judge.
      if (r.judged && beyond(low, percent))
         slower.push_back({Gate::Slower, cell, &r, low});
      else if (other && other->judged && beyond(otherLow, percent))
         slower.push_back({Gate::SlowerWithoutSlowRuns, cell, other, otherLow});
      else if (!r.judged || std::isnan(r.gateLow))
         unjudged.push_back({Gate::Unjudged, cell, &r, NAN});
   });
   // A row found slower outranks rows that could not be judged, which are then not listed.
   if (!slower.empty()) {
      result.status = Exit::gateSlower;
      result.findings = slower;
   } else if (!unjudged.empty()) {
      result.status = Exit::gateUnjudged;
      result.findings = unjudged;
   }
   return result;
}

int Comparison::rowsHeldByDigits() const {
   int held = 0;
   forEachRow(
       [&](const Row& r, const std::optional<Cell>&, const Row*) { held += r.resolutionLimited; });
   return held;
}

// With a threshold of 2 and alpha 0.05, an interval of 1.03 to 1.08 at p = 0.01 is Slower, 0.99 to
// 1.015 is Same whatever p is, and 1.005 to 1.03 is Unsure because it crosses 1.02. NaN bounds
// fail every comparison and end as Unsure.
Comparison::Verdict Comparison::decide(double low, double high, double p, double thresholdPercent,
                                       double alpha) {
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

int Comparison::rowsOpenBy(double percent) const {
   int open = 0;
   forEachRow([&](const Row& r, const std::optional<Cell>&, const Row*) {
      open += digits > 0 && r.resolutionPercent > percent;
   });
   return open;
}

// One unusable reading in any run of either side drops the cell for all runs; otherwise the scores
// would be means over different cells and could not be compared.
std::vector<std::size_t> Comparison::wholeCells(const Logs (&logs)[2]) {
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

void Comparison::compareCells(const std::vector<Readings>& base, const std::vector<Readings>& fresh,
                              const Logs (&logs)[2], const LogBounds (&bounds)[2]) {
   for (const auto& [sum, style, size] : vecsum::Cell::all()) {
      const std::size_t c = index(sum, style, size);
      Row& row = rows[sum][style][size];
      // Assigns the whole row, so the medians and noise must be filled in afterwards. They are set
      // even where compare() gave up early.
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

// The mean of logarithms is the logarithm of the geometric mean: cells of 2 and 8 cycles per
// element give (ln 2 + ln 8) / 2 = ln 4. The ends of the bounds are averaged likewise. With no
// whole cell the scores stay 0, and compareOverall is told to ignore them.
Comparison::Scores Comparison::scoresOver(const std::vector<std::size_t>& whole,
                                          const Logs (&logs)[2], const LogBounds (&bounds)[2]) {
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

void Comparison::compareOverall(std::size_t baseRuns, std::size_t newRuns, bool none,
                                const Scores& scores) {
   if (none) {
      overall.baseRuns = baseRuns;
      overall.newRuns = newRuns;
      overall.note.kind = Note::NoWholeCell;
      return;
   }
   const std::vector<double>(&values)[2] = scores.values;
   overall = compare(values[0], values[1], scores.bounds[0], scores.bounds[1]);
   overall.baseMedian = median(values[0]);
   overall.newMedian = median(values[1]);
   overall.baseNoise = spread(values[0]);
   overall.newNoise = spread(values[1]);
   // Comes after the assignment of `overall`, which would overwrite it, and leaves the kind of the
   // note as compare() set it.
   if (usedCells < cellCount)
      overall.note.ofCells = usedCells;
}

void Comparison::checkSides(const Sides& sides, const Scores& scores) {
   for (int side = 0; side < 2; ++side) {
      // `s.run` counts in the order of the input, which compareWithoutSlowRuns relies on; the
      // reordering by time below serves the trend alone.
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

void Comparison::compareWithoutSlowRuns(const Sides& sides) {
   std::vector<Readings> kept[2];
   for (int side = 0; side < 2; ++side)
      for (std::size_t r = 0; r < sides[side]->size(); ++r) {
         // In pairs, a slow run of one side also removes the run at the same position of the
         // other. Dropping it on one side alone would shift all later runs and match them with the
         // wrong partners.
         bool isSlow = false;
         for (const SlowRun& s : slow)
            isSlow = isSlow || ((s.side == side || pairs) && s.run == r);
         if (!isSlow)
            kept[side].push_back((*sides[side])[r]);
      }
   // The private constructor is out of reach for make_shared, so the object is built here and
   // handed over. It decides anew about pairing, and with fewer runs left it may fall back to the
   // unpaired test.
   without = std::make_shared<const Comparison>(Comparison(kept[0], kept[1], settings, false));
}

std::vector<double> Comparison::gateBounds(double percent) const {
   std::vector<double> bounds;
   if (!joint) {
      forEachRow([&](const Row& r, const std::optional<Cell>&, const Row*) {
         bounds.push_back(r.gateLow);
      });
      return bounds;
   }
   // The joint test works on log ratios, so the limit is converted: 5 percent becomes ln 1.05,
   // about 0.0488.
   const double limit = std::log1p(percent / 100);
   const std::vector<double> p = joint->adjusted(limit);
   // jointOf has an entry for every row, so the bounds stay aligned with forEachRow even where a
   // row has no place in the joint test.
   for (const int j : jointOf)
      bounds.push_back(
          j >= 0 && MannWhitney::atMost(p[static_cast<std::size_t>(j)], settings.alpha)
              ? std::exp(joint->bound(static_cast<std::size_t>(j), limit, settings.alpha))
              : NAN);
   return bounds;
}

// Gives each judged row the next place in the test: if cells 0 and 2 are judged and cell 1 is not,
// jointOf begins 0, -1, 1. Unjudged rows can hold NaN and are kept out of the differences.
void Comparison::jointTest(const std::vector<std::vector<double>> (&logs)[2],
                           const std::vector<double> (&scores)[2]) {
   std::vector<std::vector<double>> differences;
   const auto add = [&](bool judged, const std::vector<double>& row) {
      jointOf.push_back(judged ? static_cast<int>(differences.size()) : -1);
      if (judged)
         differences.push_back(row);
   };
   for (std::size_t c = 0; c < static_cast<std::size_t>(cellCount); ++c) {
      std::vector<double> row;
      // NEW minus BASE, so a positive difference means slower, the direction that the gate asks
      // about.
      for (std::size_t i = 0; i < logs[0].size(); ++i)
         row.push_back(logs[1][i][c] - logs[0][i][c]);
      // Undoes index(). If there were 3 styles and 4 sizes, cell 17 would be sum 1, style 1, size
      // 1, as (1 * 3 + 1) * 4 + 1 = 17.
      const int sum = static_cast<int>(c) / (Layout::styleCount * Layout::sizeCount);
      const int style = static_cast<int>(c) / Layout::sizeCount % Layout::styleCount;
      const int size = static_cast<int>(c) % Layout::sizeCount;
      add(rows[sum][style][size].judged, row);
   }
   std::vector<double> means;
   for (std::size_t i = 0; i < scores[0].size(); ++i)
      means.push_back(scores[1][i] - scores[0][i]);
   add(overall.judged, means);
   // With no judged row `joint` stays null and gateBounds returns the rows' own bounds, which are
   // NaN for unjudged rows.
   if (!differences.empty())
      joint = std::make_shared<const SignFlipMaximum>(differences);
}

std::size_t Comparison::runsForVerdict() const {
   return pairs ? SignedRank::needed(settings.alpha) : MannWhitney::runsNeeded(settings.alpha);
}

std::vector<std::vector<double>> Comparison::logsOf(const std::vector<Readings>& runs) {
   std::vector<std::vector<double>> values;
   for (const Readings& run : runs) {
      std::vector<double> cells(static_cast<std::size_t>(cellCount));
      for (int sum = 0; sum < Layout::sumCount; ++sum)
         for (int style = 0; style < Layout::styleCount; ++style)
            for (int size = 0; size < Layout::sizeCount; ++size) {
               const long double elements =
                   static_cast<long double>(run.repetitions) * Layout::size(size);
               const long double cycles = run.results.cycles[sum][style][size] / elements;
               // The comparison is false for NaN as well as for zero, so neither reaches the
               // logarithm. NaN is the one mark for an unusable reading that wholeCells and
               // compare() look for.
               const double value = cycles > 0 ? static_cast<double>(std::log(cycles)) : NAN;
               cells[index(sum, style, size)] = std::isfinite(value) ? value : NAN;
            }
      values.push_back(cells);
   }
   return values;
}

Comparison::LogBounds Comparison::boundsOf(const std::vector<Readings>& runs,
                                           const std::vector<std::vector<double>>& logs) {
   std::vector<std::vector<Bounds>> values;
   for (std::size_t r = 0; r < runs.size(); ++r) {
      std::vector<Bounds> cells(static_cast<std::size_t>(cellCount));
      for (int sum = 0; sum < Layout::sumCount; ++sum)
         for (int style = 0; style < Layout::styleCount; ++style)
            for (int size = 0; size < Layout::sizeCount; ++size) {
               const std::size_t c = index(sum, style, size);
               // The offsets are taken from the raw cycles but added to the logarithm per element.
               // That holds because dividing by the elements only shifts a logarithm and leaves
               // the distances to its bounds unchanged. A NaN logarithm gives NaN bounds.
               const Bounds around = Resolution::offsets(
                   static_cast<double>(runs[r].results.cycles[sum][style][size]), runs[r].digits);
               cells[c] = {logs[r][c] + around.low, logs[r][c] + around.high};
            }
      values.push_back(cells);
   }
   return values;
}

std::vector<std::size_t> Comparison::runOrder(const std::vector<Readings>& runs) {
   std::vector<std::size_t> order;
   for (std::size_t r = 0; r < runs.size(); ++r)
      order.push_back(r);
   // Start times are compared as text, and the stable sort keeps runs of equal time in their input
   // order.
   if (byTime(runs))
      std::stable_sort(order.begin(), order.end(),
                       [&](std::size_t a, std::size_t b) { return runs[a].taken < runs[b].taken; });
   return order;
}

// One run without a time rules out the order by time for the whole side, and so do times that are
// all equal. No runs also give false.
bool Comparison::byTime(const std::vector<Readings>& runs) {
   bool differ = false;
   for (const Readings& run : runs) {
      if (run.taken.empty())
         return false;
      differ = differ || run.taken != runs.front().taken;
   }
   return differ;
}

// Works on plain cycles, not on logarithms, so a reading of zero still counts in the median and
// the noise.
Statistics Comparison::perElement(const std::vector<Readings>& runs, int sum, int style, int size) {
   std::vector<long double> values;
   for (const Readings& run : runs)
      values.push_back(run.results.cycles[sum][style][size] /
                       (static_cast<long double>(run.repetitions) * Layout::size(size)));
   return Statistics(values);
}

double Comparison::median(const std::vector<double>& logs) {
   std::vector<long double> values;
   for (const double value : logs)
      values.push_back(std::exp(static_cast<long double>(value)));
   return static_cast<double>(Statistics(values).median());
}

// Goes back from logarithms to cycles first, so that the noise is a percentage of cycles like that
// of the cells' rows.
double Comparison::spread(const std::vector<double>& logs) {
   std::vector<long double> values;
   for (const double value : logs)
      values.push_back(std::exp(static_cast<long double>(value)));
   return static_cast<double>(Statistics(values).deviationPercent());
}

// The shift and p come from the readings as they stand, the interval and the gate's bound from
// their ranges. Alpha is halved for the two-sided interval, while the one-sided bound uses
// gateLevel(): at alpha 0.05 these are 0.025 and about 0.00135.
Comparison::Estimate Comparison::unpaired(const std::vector<double>& x,
                                          const std::vector<double>& y, const Column& xb,
                                          const Column& yb) const {
   const MannWhitney test(x, y, settings.alpha);
   const BoundedShift::Interval interval =
       BoundedShift::unpaired(xb, yb, MannWhitney::order(x.size(), y.size(), settings.alpha / 2),
                              MannWhitney::order(x.size(), y.size(), gateLevel()));
   return {test.shift(), interval.low, interval.high,   interval.lower,
           test.p(),     test.exact(), test.reachable()};
}

// Reads `y`, `xb` and `yb` at every position of `x`, so all must be equally long; the constructor
// allows pairing only for sides of equal size.
Comparison::Estimate Comparison::paired(const std::vector<double>& x, const std::vector<double>& y,
                                        const Column& xb, const Column& yb) const {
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

double Comparison::resolutionPercent(const Column& xb, const Column& yb) {
   double widest[2] = {0, 0};
   const Column* sides[2] = {&xb, &yb};
   for (int side = 0; side < 2; ++side)
      for (const Bounds& b : *sides[side])
         widest[side] = std::max(widest[side], (b.high - b.low) / 2);
   // The errors of both sides can add up in the ratio. Half-widths of 0.005 each give 100 *
   // (exp(0.01) - 1), about 1.005 percent.
   return 100 * std::expm1(widest[0] + widest[1]);
}

// Each early return leaves `judged` false and the verdict Unsure, with a note of the first reason
// found. Readings are checked before the tests, which therefore see finite logarithms and no empty
// side.
Comparison::Row Comparison::compare(const std::vector<double>& x, const std::vector<double>& y,
                                    const Column& xb, const Column& yb) const {
   Row row;
   row.baseRuns = x.size();
   row.newRuns = y.size();
   const std::vector<double>* sides[2] = {&x, &y};
   for (int side = 0; side < 2; ++side)
      for (std::size_t r = 0; r < sides[side]->size(); ++r)
         if (!std::isfinite((*sides[side])[r])) {
            row.note = {Note::NoCycles, side, r, 0};
            return row;
         }
   if (x.empty() || y.empty()) {
      row.note = {Note::NoRuns, x.empty() ? 0 : 1, 0, 0};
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
   // With a threshold of 2 percent and a half-width of 0.03 this is 100 * (1.02 * exp(0.03) - 1),
   // about 5.1 percent.
   row.detectablePercent = 100 * ((1 + threshold) * std::exp(halfWidth) - 1);
   // Checked after the test so that the ratio and interval can still be shown; only the gate's
   // bound is taken back, so that gate() counts the row as unjudged.
   for (int side = 0; side < 2; ++side)
      if (sides[side]->size() < minimumRuns) {
         row.note = {Note::TooFewRuns, side, sides[side]->size(), 0};
         row.gateLow = NAN;
         return row;
      }
   if (!test.reachable || !std::isfinite(row.low)) {
      row.note.kind = Note::Unreachable;
      row.gateLow = NAN;
      return row;
   }
   row.judged = true;
   row.verdict = decide(row.low, row.high, row.p, settings.thresholdPercent, settings.alpha);
   if (row.verdict == Unsure)
      explainUnsure(row, test.shift, halfWidth);
   return row;
}

// Coarse digits are ruled out first: more runs would not narrow what the printed figures leave
// open, so no count is given then.
void Comparison::explainUnsure(Row& row, double shift, double halfWidth) const {
   if (row.resolutionPercent >= settings.thresholdPercent) {
      row.resolutionLimited = true;
      row.note.kind = Note::CoarseReadings;
      return;
   }
   // The interval must narrow to the distance between the estimate and
   // the threshold: within it for `same`, beyond it otherwise.
   const double threshold = settings.thresholdPercent / 100;
   // The outer absolute value covers estimates on either side of the threshold, the inner one
   // treats faster like slower. A shift of 0.01 at 2 percent lies about 0.0098 away.
   const double distance = std::fabs(std::fabs(shift) - std::log1p(threshold));
   const double scale =
       1.0 / static_cast<double>(row.baseRuns) + 1.0 / static_cast<double>(row.newRuns);
   if (distance > 1e-9 && halfWidth > 0) {
      // The squared half-width shrinks in proportion to `scale`, which is 2 / n for n runs a side;
      // solving for n gives this. With 5 runs a side, a half-width of 0.03 and a distance of 0.01,
      // it is 2 * 0.0009 / (0.4 * 0.0001) = 45.
      const double runs = 2 * halfWidth * halfWidth / (scale * distance * distance);
      // A million runs or more leave the count at 0, as does an estimate at the threshold.
      // Otherwise the count is at least one more than the larger side has, since the present runs
      // did not decide the row.
      if (runs < 1e6)
         row.runsToDecide = std::max(static_cast<std::size_t>(std::ceil(runs)),
                                     std::max(row.baseRuns, row.newRuns) + 1);
   }
   row.note.kind = Note::WideInterval;
}

} // namespace vecsum
