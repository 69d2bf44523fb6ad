#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include "programs/common/Format.h"
#include "programs/common/Layout.h"
#include "programs/common/statistics/RunChecks.h"
#include "programs/common/statistics/SignedRank.h"
#include "programs/common/statistics/Statistics.h"
#include "programs/vecsum-report/input/Readings.h"
#include "programs/vecsum-report/input/RunKeys.h"
#include "programs/vecsum-report/runs/Context.h"
#include "programs/vecsum-report/summary/Precision.h"

namespace vecsum {
namespace {

// What the readings of several runs say, cell by cell, and the context they
// were taken in. Every figure is per element: a reading divided by the
// repetitions of its run and by the size of its cell.
class Summary {
public:
   // Cells whose cycles per element stray by more than this (median absolute
   // deviation, percent of the median) are marked noisy.
   static constexpr double noisyPercent = 5;
   // The confidence of the intervals of the style ratios.
   static constexpr double confidence = 0.95;
   // The shortest CPU time that is counted: 100 us, on either clock of the
   // readings. The user time of getrusage (vecsum-bench's, and vecsum-report's
   // before it saved cpu_clock) counts microseconds, and is the process's run
   // time split into user and system time by the scheduler ticks in which the
   // process was found in each (4 ms at 250 Hz): a short stretch can read 0,
   // or a share far off (tools/cpu-clocks found zeros up to 1.1 ms). The
   // process clock (cpu_clock process) counts what ran, in nanoseconds; under
   // 100 us the timer's own calls around the stretch weigh half a percent and
   // more. A cell with a shorter reading has its CPU figures left out
   // (cpu_coarse), and such readings do not count in the rate of the
   // time-stamp counter.
   static constexpr long double shortestCpuTime = 100e-6L;
   static bool processClock(const Readings& run) { return run.cpuClock == "process"; }
   // Whether a reading of CPU time is fine enough to be counted.
   static bool fine(long double cpuSeconds) { return cpuSeconds >= shortestCpuTime; }

   struct Cell {
      Statistics cycles;      // cycles per element
      Statistics nanoseconds; // nanoseconds of CPU time per element
      // Some reading of CPU time is too short to be counted (fine()).
      bool coarse = false;

      // The spread of cycles per element, percent of the median.
      long double noise() const { return cycles.deviationPercent(); }
      bool noisy() const { return noise() > noisyPercent; }
   };

   // A figure of every cell, and the three statistics given of each.
   struct Measure {
      const char* name;
      const char* unit;
      Statistics Cell::*statistics;
   };
   static constexpr Measure measures[] = {
       {"cycles_per_element", "CPU cycles per element", &Cell::cycles},
       {"ns_per_element", "nanoseconds of CPU time per element", &Cell::nanoseconds}};

   struct Statistic {
      const char* name;
      long double (Statistics::*value)() const;
   };
   static constexpr Statistic statistics[] = {
       {"median", &Statistics::median}, {"min", &Statistics::min}, {"max", &Statistics::max}};

   // Two styles compared by their median cycles per element, per sum and size.
   struct Ratio {
      const char* name;
      Style numerator;
      Style denominator;
   };
   static constexpr Ratio ratios[] = {{"dynamic_over_pure_c", DynamicVectors, PureC},
                                      {"overloaded_over_dynamic", OverloadedOps, DynamicVectors}};
   // What each style costs over the plain loop: the chart's ratios.
   static constexpr Ratio costs[] = {{"dynamic_over_pure_c", DynamicVectors, PureC},
                                     {"overloaded_over_pure_c", OverloadedOps, PureC}};

   // A ratio of two styles from the runs one by one: every run measures all
   // styles, so each run gives its own ratio. The estimate is the
   // Hodges–Lehmann centre of the logarithms of these ratios, the interval
   // its Wilcoxon signed-rank interval at `confidence`; both NaN without
   // runs or with a reading of no cycles, the interval NaN with fewer than
   // SignedRank::needed() runs; `note` says which.
   struct PairedRatio {
      long double estimate, low, high;
      std::string note;
   };

   // One line of the context: text, a number, or a number that the readings
   // do not give.
   struct Field {
      enum Kind { Text, Number, Missing };
      std::string key;
      std::string value;
      Kind kind;
   };

   // `date`: when this summary is made (UTC, ISO 8601); `notes`: what the
   // machine did while the runs were taken, where that is known.
   Summary(const std::vector<Readings>& runs, const std::string& date,
           const std::vector<Context::Note>& notes = {})
       : runs(runs.size())
       , precision(runs) {
      for (int sum = 0; sum < Layout::sumCount; ++sum)
         for (int style = 0; style < Layout::styleCount; ++style)
            for (int size = 0; size < Layout::sizeCount; ++size) {
               std::vector<long double> cycles, nanoseconds;
               bool coarse = false;
               for (const Readings& run : runs) {
                  coarse = coarse || !fine(run.results.cpuTime[sum][style][size]);
                  const long double elements =
                      static_cast<long double>(run.repetitions) * Layout::size(size);
                  cycles.push_back(run.results.cycles[sum][style][size] / elements);
                  nanoseconds.push_back(run.results.cpuTime[sum][style][size] * 1e9L / elements);
               }
               cells[sum][style][size] = Cell{Statistics(cycles), Statistics(nanoseconds), coarse};
            }
      for (const Ratio& ratio : ratios)
         addPaired(runs, ratio);
      for (const Ratio& ratio : costs)
         addPaired(runs, ratio);
      makeContext(runs, date);
      whyCoarse =
          std::all_of(runs.begin(), runs.end(), processClock)
              ? "under 100 us of the process clock (CLOCK_PROCESS_CPUTIME_ID), where the timer's "
                "own calls weigh half a percent and more"
              : "under 100 us of getrusage's user time, 0 included: the kernel splits the "
                "process's run time into user and system time by scheduler ticks, so that a "
                "short stretch can read 0 or a share far off";
      checkRuns(runs);
      for (const Context::Note& note : notes)
         fields.push_back({note.key, note.value, Field::Text});
      findWarnings();
      for (const Context::Note& note : notes)
         if (!note.warning.empty())
            fields.push_back({"warning_" + note.key, note.warning, Field::Text});
      if (!fewRuns.empty())
         fields.push_back({"warning_runs", fewRuns, Field::Text});
      if (!noisyCells.empty())
         fields.push_back({"warning_noisy", noisyCells, Field::Text});
   }

   // What the runs themselves warn of: too few of them for the intervals,
   // noisy cells. The machine's warnings are the notes' (Context::warn).
   std::vector<std::string> warnings() const {
      std::vector<std::string> texts;
      for (const std::string* text : {&fewRuns, &noisyCells})
         if (!text->empty())
            texts.push_back(*text);
      return texts;
   }

   std::size_t runCount() const { return runs; }

   // Whether `ratio` is one of `ratios` (the others of `costs` come after).
   static bool listed(const Ratio& ratio) {
      for (const Ratio& r : ratios)
         if (r.numerator == ratio.numerator && r.denominator == ratio.denominator)
            return true;
      return false;
   }

   // Whether the figures of `measure` of `cell` are given: not those of CPU
   // time when it is too coarse.
   static bool shown(const Cell& cell, const Measure& measure) {
      return !(cell.coarse && measure.statistics == &Cell::nanoseconds);
   }

   const Cell& cell(int sum, int style, int size) const { return cells[sum][style][size]; }

   // Why a cell's CPU times are too short (cpu_coarse), for the clock of
   // these runs: getrusage's where any run read it.
   const std::string& coarseReason() const { return whyCoarse; }

   long double ratio(const Ratio& ratio, int sum, int size) const {
      return cells[sum][ratio.numerator][size].cycles.median() /
             cells[sum][ratio.denominator][size].cycles.median();
   }

   const PairedRatio& perRun(const Ratio& ratio, int sum, int size) const {
      return find(ratio).cells[sum][size];
   }

   // The same over all 12 cells at once: the centre and interval of each
   // run's geometric mean of its 12 ratios.
   const PairedRatio& overall(const Ratio& ratio) const { return find(ratio).overall; }

   // The significant digits that the readings carry (Precision); no figure
   // of the summary is given to more.
   static constexpr int fullDigits = Precision::fullDigits;
   int digits() const { return precision.digits(); }
   // A figure of the summary at the precision of its input (at most `most`).
   std::string number(long double value, int most = fullDigits) const {
      return precision.number(value, most);
   }

   // processor, compiler, flags, label, host, binary, source, runs,
   // repetitions, taken, date, tsc_ghz, the notes, the warnings.
   const std::vector<Field>& context() const { return fields; }

   std::string contextValue(const std::string& key) const {
      for (const Field& field : fields)
         if (field.key == key)
            return field.kind == Field::Missing ? "unknown" : field.value;
      return "unknown";
   }

private:
   struct Paired {
      Style numerator, denominator;
      PairedRatio cells[Layout::sumCount][Layout::sizeCount];
      PairedRatio overall;
   };

   const Paired& find(const Ratio& ratio) const {
      for (const Paired& p : paired)
         if (p.numerator == ratio.numerator && p.denominator == ratio.denominator)
            return p;
      return paired.front(); // every ratio of `ratios` and `costs` is there
   }

   void addPaired(const std::vector<Readings>& runs, const Ratio& ratio) {
      for (const Paired& p : paired)
         if (p.numerator == ratio.numerator && p.denominator == ratio.denominator)
            return;
      Paired p{ratio.numerator, ratio.denominator, {}, {}};
      std::vector<double> means(runs.size(), 0);
      std::string overallNote;
      for (int sum = 0; sum < Layout::sumCount; ++sum)
         for (int size = 0; size < Layout::sizeCount; ++size) {
            std::string note;
            const std::vector<double> logs = logRatios(runs, ratio, sum, size, note);
            p.cells[sum][size] = pairedRatio(logs, note);
            if (!note.empty() && overallNote.empty())
               overallNote = note;
            for (std::size_t r = 0; r < logs.size(); ++r)
               means[r] += logs[r] / (Layout::sumCount * Layout::sizeCount);
         }
      p.overall = pairedRatio(means, overallNote);
      paired.push_back(p);
   }

   // The logarithm of the ratio in each run; none, and `note` saying why,
   // when a run has no cycles.
   static std::vector<double> logRatios(const std::vector<Readings>& runs, const Ratio& ratio,
                                        int sum, int size, std::string& note) {
      std::vector<double> logs;
      for (std::size_t r = 0; r < runs.size(); ++r) {
         const long double numerator = runs[r].results.cycles[sum][ratio.numerator][size];
         const long double denominator = runs[r].results.cycles[sum][ratio.denominator][size];
         const double value = numerator > 0 && denominator > 0
                                  ? static_cast<double>(std::log(numerator / denominator))
                                  : NAN;
         if (!std::isfinite(value)) {
            note = "no cycles in run " + std::to_string(r + 1);
            return {};
         }
         logs.push_back(value);
      }
      return logs;
   }

   static PairedRatio pairedRatio(const std::vector<double>& logs, const std::string& note) {
      if (!note.empty())
         return {NAN, NAN, NAN, note};
      const SignedRank centre(logs, 1 - confidence);
      const std::size_t needed = SignedRank::needed(1 - confidence);
      return {std::exp(static_cast<long double>(centre.estimate())),
              std::exp(static_cast<long double>(centre.low())),
              std::exp(static_cast<long double>(centre.high())),
              logs.size() < needed
                  ? "an interval needs at least " + std::to_string(needed) + " runs"
                  : ""};
   }

   // The different values of one origin field, in order of first appearance.
   template <typename Value>
   static std::vector<std::string> distinct(const std::vector<Readings>& runs, Value value) {
      std::vector<std::string> values;
      for (const Readings& run : runs) {
         const std::string v = value(run);
         if (v.empty())
            continue;
         bool seen = false;
         for (const std::string& known : values)
            seen = seen || known == v;
         if (!seen)
            values.push_back(v);
      }
      return values;
   }

   template <typename Value>
   void addDistinct(const std::string& key, const std::vector<Readings>& runs, Value value) {
      const std::vector<std::string> values = distinct(runs, value);
      if (values.empty()) {
         fields.push_back({key, "", Field::Missing});
         return;
      }
      std::string joined;
      for (const std::string& v : values)
         joined += (joined.empty() ? "" : "; ") + v;
      fields.push_back({key, joined, Field::Text});
   }

   void findWarnings() {
      const std::size_t needed = SignedRank::needed(1 - confidence);
      if (runs < needed)
         fewRuns = std::to_string(runs) + (runs == 1 ? " run" : " runs") +
                   ": the style ratios have an interval from " + std::to_string(needed) +
                   " runs on";
      int noisy = 0;
      for (int sum = 0; sum < Layout::sumCount; ++sum)
         for (int style = 0; style < Layout::styleCount; ++style)
            for (int size = 0; size < Layout::sizeCount; ++size)
               noisy += cells[sum][style][size].noisy() ? 1 : 0;
      if (noisy > 0)
         noisyCells = std::to_string(noisy) + " of " +
                      std::to_string(Layout::sumCount * Layout::styleCount * Layout::sizeCount) +
                      " cells are noisy: their cycles per element stray by more than " +
                      Format::number(noisyPercent) + "% from the median (noise_pct)";
   }

   void makeContext(const std::vector<Readings>& runs, const std::string& date) {
      addDistinct("processor", runs, [](const Readings& run) { return run.processor; });
      addDistinct("compiler", runs, [](const Readings& run) { return run.compiler; });
      addDistinct("flags", runs, [](const Readings& run) { return run.flags; });
      addDistinct("label", runs, [](const Readings& run) { return run.label; });
      addDistinct("host", runs, [](const Readings& run) { return run.host; });
      addDistinct("binary", runs, [](const Readings& run) {
         const std::string shown = RunKeys::value(run, "binary");
         return shown == "unknown" ? std::string() : shown;
      });
      addDistinct("source", runs, [](const Readings& run) { return run.source; });
      fields.push_back({"runs", std::to_string(runs.size()), Field::Number});
      // One repetition count is a number; several are a list.
      const auto repetitions = [](const Readings& run) { return std::to_string(run.repetitions); };
      addDistinct("repetitions", runs, repetitions);
      if (distinct(runs, repetitions).size() == 1)
         fields.back().kind = Field::Number;
      addDistinct("taken", runs, [](const Readings& run) { return run.taken; });
      fields.push_back({"date", date, Field::Text});

      // The rate of the time-stamp counter: the cycles over the CPU time of
      // the readings whose CPU time is fine enough. A CPU time of 0 or 1 tick
      // for millions of cycles would make it anything; so would a reading of
      // no cycles, a broken timer.
      long double cycles = 0, seconds = 0;
      for (const Readings& run : runs)
         for (int sum = 0; sum < Layout::sumCount; ++sum)
            for (int style = 0; style < Layout::styleCount; ++style)
               for (int size = 0; size < Layout::sizeCount; ++size) {
                  const long double c = run.results.cycles[sum][style][size];
                  const long double s = run.results.cpuTime[sum][style][size];
                  if (!fine(s) || !std::isfinite(s) || !(c > 0) || !std::isfinite(c))
                     continue;
                  cycles += c;
                  seconds += s;
               }
      if (seconds > 0)
         fields.push_back({"tsc_ghz", number(cycles / seconds / 1e9L, 4), Field::Number});
      else
         fields.push_back({"tsc_ghz", "", Field::Missing});
   }

   // What may make the figures wrong, as lines of the context: how many
   // runs the ratios' intervals need, readings of no cycles, and runs slow
   // in all cells at once (found as in vecsum-report compare).
   void checkRuns(const std::vector<Readings>& runs) {
      fields.push_back(
          {"ratio_runs_needed", std::to_string(SignedRank::needed(1 - confidence)), Field::Number});
      std::string zero;
      std::vector<std::vector<double>> logs(runs.size());
      for (int sum = 0; sum < Layout::sumCount; ++sum)
         for (int style = 0; style < Layout::styleCount; ++style)
            for (int size = 0; size < Layout::sizeCount; ++size) {
               bool whole = true;
               for (const Readings& run : runs)
                  whole = whole && run.results.cycles[sum][style][size] > 0 &&
                          std::isfinite(run.results.cycles[sum][style][size]);
               if (!whole)
                  continue;
               for (std::size_t r = 0; r < runs.size(); ++r)
                  logs[r].push_back(static_cast<double>(std::log(
                      runs[r].results.cycles[sum][style][size] /
                      (static_cast<long double>(runs[r].repetitions) * Layout::size(size)))));
            }
      for (std::size_t r = 0; r < runs.size(); ++r) {
         int cellsWithout = 0;
         for (int sum = 0; sum < Layout::sumCount; ++sum)
            for (int style = 0; style < Layout::styleCount; ++style)
               for (int size = 0; size < Layout::sizeCount; ++size)
                  cellsWithout += !(runs[r].results.cycles[sum][style][size] > 0 &&
                                    std::isfinite(runs[r].results.cycles[sum][style][size]));
         if (cellsWithout > 0)
            zero += (zero.empty() ? "" : "; ") + std::string("run ") + std::to_string(r + 1) +
                    " in " + std::to_string(cellsWithout) +
                    (cellsWithout == 1 ? " cell" : " cells");
      }
      fields.push_back({"zero_readings", zero.empty() ? "none" : zero, Field::Text});
      std::string slow;
      for (const RunChecks::SlowRun& s : RunChecks::slowRuns(logs))
         slow += (slow.empty() ? "" : "; ") + std::string("run ") + std::to_string(s.run + 1) +
                 (runs[s.run].taken.empty() ? "" : " (taken " + runs[s.run].taken + ")") +
                 " is slower in all cells by " + Format::number(s.percent, 3) + "%";
      if (!slow.empty())
         slow += "; its medians and extremes count it, the per-run style ratios pair the styles "
                 "within each run and cancel it";
      fields.push_back({"slow_runs", slow.empty() ? "none" : slow, Field::Text});
   }

   std::size_t runs;
   Cell cells[Layout::sumCount][Layout::styleCount][Layout::sizeCount];
   std::vector<Paired> paired;
   Precision precision;
   std::vector<Field> fields;
   std::string fewRuns, noisyCells, whyCoarse;
};

} // namespace
} // namespace vecsum
