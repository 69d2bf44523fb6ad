/*
 * Puts a comparison into words: the context lines of the report, the warnings, and the closing
 * lines on unsure rows, slow runs and drift. Nothing is tested statistically here; the figures
 * come from the Comparison, and this code selects, counts and phrases them. The texts on pairing,
 * test and gate ask the comparison which method it used, so they must change together with it.
 * Both after() and found() build on the same phrases, the first for a full report, the second for
 * findings alone.
 */
#include "programs/vecsum-report/compare/CompareContext.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "programs/common/Cell.h"
#include "programs/common/Format.h"
#include "programs/vecsum-report/compare/RowNote.h"
#include "programs/vecsum-report/input/RunKeys.h"
#include "programs/vecsum-report/statistics/MannWhitney.h"
#include "programs/vecsum-report/statistics/SignedRankTest.h"
#include "programs/vecsum-report/summary/Summary.h"

namespace vecsum {

using Line = ContextLines::Line;

// The order of the lines is the order in the report. Both sides need at least one run, because
// keys() looks at the first of each.
std::vector<Line> CompareContext::of(const CompareOptions& options, const Sides& sides,
                                     const Comparison& comparison) {
   std::vector<Line> lines = {ContextLines::text("base", sides.names[0]),
                              ContextLines::text("new", sides.names[1])};
   keys(lines, options, sides);
   std::string across;
   for (const std::string& key : options.across)
      across += (across.empty() ? "" : ", ") + key;
   lines.push_back(ContextLines::text("across", across.empty() ? "none" : across));
   lines.push_back(ContextLines::number("base_runs", std::to_string(sides.base.size())));
   lines.push_back(ContextLines::number("new_runs", std::to_string(sides.fresh.size())));
   if (options.runs > 0)
      lines.push_back(
          ContextLines::text("order", "interleaved one run at a time, A B B A A B B A ..."));
   lines.push_back(ContextLines::text("pairing", pairing(options, comparison)));
   lines.push_back(taken("base_taken", sides.base));
   lines.push_back(taken("new_taken", sides.fresh));
   lines.push_back(ContextLines::number("threshold_pct", Format::number(options.threshold)));
   lines.push_back(ContextLines::number("alpha", Format::number(options.alpha)));
   lines.push_back(
       ContextLines::number("confidence_pct", Format::number((1 - options.alpha) * 100)));
   // The wording of ratio and test depends on whether the runs were paired, so it is chosen in one
   // place, by the same question that pairing() asks.
   const std::vector<Line> used = methods(comparison);
   lines.insert(lines.end(), used.begin(), used.end());
   lines.push_back(ContextLines::text(
       "verdicts", "slower or faster: p <= alpha and the interval beyond the threshold; "
                   "same: the interval within the threshold; unsure otherwise"));
   lines.push_back(ContextLines::number("runs_needed", std::to_string(comparison.runsNeeded())));
   lines.push_back(ContextLines::text("gate", gateMethod(comparison)));
   lines.push_back(ContextLines::number("gate_confidence_pct",
                                        Format::number((1 - comparison.gateLevel()) * 100, 6)));
   lines.push_back(
       ContextLines::number("gate_runs_needed", std::to_string(comparison.gateRunsNeeded())));
   lines.push_back(ContextLines::text("date", Context::now()));
   // Notes come first and their warnings after them, at the end of the context.
   for (const std::vector<Line>& more :
        {ContextLines::notes(sides.notes), ContextLines::noteWarnings(sides.notes)})
      lines.insert(lines.end(), more.begin(), more.end());
   return lines;
}

// Works from findings already gathered, so it needs no comparison. A runsNeeded of 0 means there
// is nothing to warn of; otherwise it is the count a side should have.
std::vector<Line> CompareContext::warnings(const Sides& sides, const CompareFindings& findings) {
   std::vector<Line> lines;
   if (findings.runsNeeded > 0)
      lines.push_back(ContextLines::text(
          "warning_runs", "BASE has " + std::to_string(sides.base.size()) + " runs and NEW " +
                              std::to_string(sides.fresh.size()) + ": a cell needs at least " +
                              std::to_string(findings.runsNeeded) + " runs a side for a verdict"));
   if (const std::size_t noisy = findings.noisy.size(); noisy > 0)
      lines.push_back(ContextLines::text(
          "warning_noisy", std::to_string(noisy) + " of " + std::to_string(Comparison::cellCount) +
                               " cells are noisy: the cycles per element of BASE or NEW stray by "
                               "more than " +
                               Format::number(Summary::noisyPercent) +
                               "% from the median (base_noise_pct, new_noise_pct)"));
   return lines;
}

// Gives all three lines each time, with "none" where there is nothing to tell, so a reader of the
// report can rely on the keys being there.
std::vector<Line> CompareContext::after(const Comparison& comparison) {
   return {ContextLines::text("unsure", unsure(comparison)),
           ContextLines::text("slow_runs", slowRuns(comparison)),
           ContextLines::text("drift", drift(comparison))};
}

// The lines of after() without those that say "none". The flags are matched to the lines by
// position: a line added to after() or moved there needs the same change here, or the index picks
// the wrong flag or runs past the array.
std::vector<Line> CompareContext::found(const Comparison& comparison) {
   std::vector<Line> lines;
   const bool found[] = {!unsureRows(comparison).empty(), !comparison.slowRuns().empty(),
                         !comparison.drifts().empty()};
   const std::vector<Line> all = after(comparison);
   for (std::size_t i = 0; i < all.size(); ++i)
      if (found[i])
         lines.push_back(all[i]);
   return lines;
}

// The pointers lead into the comparison, which must outlive the result. Cells keep the order of
// Cell::all(), and the geometric mean, where it is unsure, comes last.
std::vector<const Comparison::Row*> CompareContext::unsureRows(const Comparison& comparison) {
   std::vector<const Comparison::Row*> rows;
   for (const Cell& cell : Cell::all())
      rows.push_back(&comparison.row(cell.sum, cell.style, cell.size));
   rows.push_back(&comparison.geometricMean());
   rows.erase(
       std::remove_if(rows.begin(), rows.end(),
                      [](const Comparison::Row* r) { return r->verdict != Comparison::Unsure; }),
       rows.end());
   return rows;
}

// Sorts the unsure rows into three groups: too coarse readings, no count of runs that decides, and
// a known count. Five rows, one coarse, one stuck and three needing 12, 20 and 31 runs, give "5
// rows; about 31 runs a side would decide 3 of them", then a clause for each of the other two.
std::string CompareContext::unsure(const Comparison& comparison) {
   const std::vector<const Comparison::Row*> rows = unsureRows(comparison);
   const std::size_t unsure = rows.size();
   std::size_t most = 0, stuck = 0, coarse = 0;
   // The limit of the readings is asked first, since more runs cannot help such a row whatever its
   // runsToDecide says. The largest count is kept because it suffices for the smaller ones too.
   for (const Comparison::Row* r : rows)
      if (r->resolutionLimited)
         ++coarse;
      else if (r->runsToDecide == 0)
         ++stuck;
      else
         most = std::max(most, r->runsToDecide);
   if (unsure == 0)
      return "none";
   std::string text = std::to_string(unsure) + (unsure == 1 ? " row" : " rows");
   // A count above 0 means at least one row is in the third group, so "of them" never follows a 0.
   if (most > 0)
      text += "; about " + std::to_string(most) + " runs a side would decide " +
              (stuck + coarse == 0 ? std::string(unsure == 1 ? "it" : "them")
                                   : std::to_string(unsure - stuck - coarse) + " of them");
   if (stuck > 0)
      text += "; " + std::to_string(stuck) + (stuck == 1 ? " lies" : " lie") +
              " at the threshold, where no count of runs decides";
   if (coarse > 0)
      text += "; " + std::to_string(coarse) + (coarse == 1 ? " is" : " are") +
              " held back by the readings' " + std::to_string(comparison.precision().digits()) +
              " digits, which no count of runs refines: " + RowNote::exactAdvice;
   return text;
}

// Names each slow run, then tells what the comparison would say without them, so that a reader can
// judge whether they matter.
std::string CompareContext::slowRuns(const Comparison& comparison) {
   if (comparison.slowRuns().empty())
      return "none";
   std::string text;
   // Runs are counted from 0 inside and from 1 in the text: run 2 of BASE is index 1 on side 0.
   for (const Comparison::SlowRun& s : comparison.slowRuns())
      text += (text.empty() ? "" : "; ") + std::string("run ") + std::to_string(s.run + 1) +
              " of " + (s.side == 0 ? "BASE" : "NEW") +
              (s.taken.empty() ? "" : " (taken " + s.taken + ")") + " is slower in all cells by " +
              Format::number(s.percent, 3) + "%";
   // Null when there is no such second comparison; the text then ends after the list of runs.
   if (const Comparison* without = comparison.withoutSlowRuns()) {
      int changed = 0;
      // A comparison of verdicts adds 1 when they differ. With the geometric mean below, the total
      // counts rows, not just cells.
      for (const Cell& cell : Cell::all())
         changed += without->row(cell.sum, cell.style, cell.size).verdict !=
                    comparison.row(cell.sum, cell.style, cell.size).verdict;
      changed += without->geometricMean().verdict != comparison.geometricMean().verdict;
      const Comparison::Row& mean = without->geometricMean();
      text += "; without: " + counts(*without) + ", geometric mean " +
              Comparison::name(mean.verdict) + " (" + Format::number(mean.ratio, 4) + "), " +
              std::to_string(changed) + (changed == 1 ? " verdict" : " verdicts") + " changed";
   }
   return text;
}

// Adds to the list of drifts what it means for the result: with interleaved runs both sides share
// it, otherwise it can pass for a difference between them, so the advice is to interleave.
std::string CompareContext::drift(const Comparison& comparison) {
   if (comparison.drifts().empty())
      return "none";
   return drifts(comparison) +
          (comparison.interleaved()
               ? "; interleaved, the drift falls on both sides alike"
               : "; take the runs interleaved (compare --run) so that a drift falls on both "
                 "sides alike");
}

// The bare list, one clause per drift and empty when there is none. The sign of tau gives the
// direction: above 0 the runs grow slower, so a tau of -0.6 reads "faster".
std::string CompareContext::drifts(const Comparison& comparison) {
   std::string text;
   for (const Comparison::Drift& d : comparison.drifts())
      text += (text.empty() ? "" : "; ") + std::string("the ") + std::to_string(d.runs) + " " +
              (d.side == 0 ? "BASE" : "NEW") + " runs grow " + (d.tau > 0 ? "slower" : "faster") +
              " over their " + (d.byTime ? "start times" : "order") + " (Kendall tau " +
              Format::number(d.tau, 2) + ", p = " + Format::number(d.p, 2) + ")";
   return text;
}

// Returns an empty text when no row is held back, unlike the lines above that say "none", so a
// caller can test for it. The total is the rows of the gate, the geometric mean included.
std::string CompareContext::heldByDigits(const Comparison& comparison) {
   const int held = comparison.rowsHeldByDigits();
   if (held == 0)
      return "";
   return std::to_string(held) + " of " + std::to_string(Comparison::gateRows) +
          " rows held back by readings of " + std::to_string(comparison.printedDigits()) +
          " digits, too coarse for the threshold of " +
          Format::number(comparison.thresholdPercent()) + "%: " + RowNote::exactAdvice;
}

// Counts the cells by verdict without the geometric mean, which slowRuns() names separately. The
// verdict itself is the index, so the enumeration has to keep to the values 0 to 3; a fifth would
// need a larger array and loop. Verdicts that no cell has are left out.
std::string CompareContext::counts(const Comparison& comparison) {
   int n[4] = {0, 0, 0, 0};
   for (const Cell& cell : Cell::all())
      ++n[comparison.row(cell.sum, cell.style, cell.size).verdict];
   std::string text;
   for (int v = 0; v < 4; ++v)
      if (n[v] > 0)
         text += (text.empty() ? "" : ", ") + std::to_string(n[v]) + " " +
                 Comparison::name(static_cast<Comparison::Verdict>(v));
   return text;
}

void CompareContext::keys(std::vector<Line>& lines, const CompareOptions& options,
                          const Sides& sides) {
   std::vector<std::string> keys(std::begin(RunKeys::names), std::end(RunKeys::names));
   keys.insert(keys.end(), {"host", "source"});
   for (const std::string& key : keys) {
      const bool number = key == "repetitions";
      // A key that a run does not give stays an empty optional. Two empty ones are equal and make
      // a single line without a value; if only one side gives the key, the line is split and the
      // gap shows on the other side.
      const std::optional<std::string> a = RunKeys::given(sides.base.front(), key);
      const std::optional<std::string> b = RunKeys::given(sides.fresh.front(), key);
      // Being compared across splits a key even if both values agree, so that its two lines are
      // there whatever the runs hold.
      if (a == b && !options.acrossKey(key)) {
         lines.push_back({key, a, number});
      } else {
         lines.push_back({"base_" + key, a, number});
         lines.push_back({"new_" + key, b, number});
      }
   }
}

Line CompareContext::taken(const std::string& key, const std::vector<Readings>& runs) {
   std::vector<std::string> dates;
   for (const Readings& run : runs)
      if (!run.taken.empty())
         dates.push_back(run.taken);
   // No value at all, rather than an empty text, tells the writers that the date is unknown.
   if (dates.empty())
      return ContextLines::text(key, std::nullopt);
   // The order is that of text, so the ends are the earliest and latest only for dates of one
   // format, largest unit first.
   std::sort(dates.begin(), dates.end());
   return ContextLines::text(
       key, dates.front() == dates.back() ? dates.front() : dates.front() + " to " + dates.back());
}

// Tells how the runs were matched and, for interleaved runs treated as unpaired, why. With 4 runs
// a side and 6 pairs needed, it adds that 4 pairs are fewer than 6. Inputs that were read get no
// such reason.
std::string CompareContext::pairing(const CompareOptions& options, const Comparison& comparison) {
   if (comparison.paired())
      return "paired: each NEW run with the BASE run beside it in its A B B A block";
   std::string text = "unpaired: the runs of each side as independent samples";
   if (options.runs > 0)
      text += " (interleaved, but " + std::to_string(options.runs) + " pairs are fewer than the " +
              std::to_string(comparison.pairsNeeded()) + " that the paired gate needs)";
   return text;
}

// The two gates guard against a false alarm among many rows in different ways: the joint one
// compares each row with the largest statistic over all rows under sign flips, the other divides
// alpha by the number of rows. The text has to name the one that was used.
std::string CompareContext::gateMethod(const Comparison& comparison) {
   const std::string rows = std::to_string(Comparison::cellCount) + " cells and the geometric mean";
   if (comparison.jointGate())
      return "--fail-slower PCT fails where a row's statistic at 1 + PCT / 100 is reached by the "
             "largest over the " +
             rows +
             " in at most alpha of the sign flips of whole pairs, so that it fires on no "
             "real slowdown in at most alpha of comparisons";
   return "--fail-slower PCT fails where a row's lower bound (gate_low) at confidence 1 - alpha "
          "/ " +
          std::to_string(Comparison::gateRows) + " lies above 1 + PCT / 100: Bonferroni over the " +
          rows + ", so that it fires on no real slowdown in at most alpha of comparisons";
}

// Returns the ratio line and the test line together, as estimate, interval and test belong to one
// method: signed ranks for paired runs, Mann-Whitney for independent ones. The limits of the exact
// distributions come from the constants of the tests.
std::vector<Line> CompareContext::methods(const Comparison& comparison) {
   if (comparison.paired())
      return {ContextLines::text(
                  "ratio",
                  "exp of the Hodges-Lehmann centre of the log ratios of the pairs of runs (the "
                  "median of their Walsh averages); interval from the Wilcoxon signed-rank "
                  "distribution"),
              ContextLines::text(
                  "test",
                  "two-sided Wilcoxon signed-rank test of the pairs' log ratios, ratios of 1 left "
                  "out, ties at their mid-ranks: the exact permutation distribution up to " +
                      std::to_string(SignedRankTest::exactLimit) +
                      " pairs, otherwise normal approximation with tie and continuity correction")};
   return {ContextLines::text("ratio",
                              "exp of the Hodges-Lehmann shift of log cycles per element (the "
                              "median of all NEW/BASE pairs); interval from the Mann-Whitney "
                              "distribution"),
           ContextLines::text("test",
                              "two-sided Mann-Whitney U: exact up to " +
                                  std::to_string(MannWhitney::exactPairs) +
                                  " pairs of runs (BASE runs x NEW runs), with ties the exact "
                                  "permutation distribution up to " +
                                  std::to_string(MannWhitney::exactTiedPairs) +
                                  " pairs, otherwise normal approximation with tie and continuity "
                                  "correction")};
}

} // namespace vecsum
