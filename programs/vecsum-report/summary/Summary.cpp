/*
 * Reduces the readings of several runs to figures per element, ratios between styles, a context
 * and warnings, all computed once in the constructor and only read afterwards. Each reading is
 * first normalised, then gathered across the runs into the statistics of its cell. The style
 * ratios take a second path: each run gives the logarithm of its own ratio, and a signed-rank
 * estimate over the runs is turned back by exponentiation. The warnings come last because they
 * read the finished cells. A reading of no cycles does not stop the work: it turns the ratios it
 * touches into NaN with a note, and is counted in the context.
 */
#include "programs/vecsum-report/summary/Summary.h"

#include <algorithm>
#include <sstream>

#include "programs/common/Cell.h"

namespace vecsum {

// In the body, `runs` is the parameter with the readings, which hides the member of that name
// holding only their count.
Summary::Summary(const std::vector<Readings>& runs, const std::string& date,
                 const std::vector<Context::Note>& notes)
    : runs(runs.size())
    , precision(runs) {
   // The qualifier is needed: plain Cell here means Summary::Cell, the statistics, not the
   // coordinates of a cell.
   for (const auto& [sum, style, size] : vecsum::Cell::all()) {
      std::vector<long double> cycles, nanoseconds;
      bool coarse = false;
      for (const Readings& run : runs) {
         // One short reading in one run is enough to mark the cell for all runs.
         coarse = coarse || !fine(run.results.cpuTime[sum][style][size]);
         // The cast comes first so that the product is formed in floating point and cannot
         // overflow an integer. With 1000000 repetitions of 8 elements, 16000000 cycles become 2
         // cycles per element.
         const long double elements =
             static_cast<long double>(run.repetitions) * Layout::size(size);
         cycles.push_back(run.results.cycles[sum][style][size] / elements);
         nanoseconds.push_back(run.results.cpuTime[sum][style][size] * 1e9L / elements);
      }
      cells[sum][style][size] = Cell{Statistics(cycles), Statistics(nanoseconds), coarse};
   }
   for (const Ratio& ratio : ratios)
      addPaired(runs, ratio);
   // The first of the costs is already among the ratios, so addPaired skips it and three pairs
   // remain.
   for (const Ratio& ratio : costs)
      addPaired(runs, ratio);
   makeContext(runs, date);
   whyCoarse =
       std::all_of(runs.begin(), runs.end(), processClock)
           ? "under 100 us of the process clock (CLOCK_PROCESS_CPUTIME_ID), where the timer's own "
             "calls weigh half a percent and more"
           : "under 100 us of getrusage's user time, 0 included: the kernel splits the process's "
             "run time into user and system time by scheduler ticks, so that a short stretch can "
             "read 0 or a share far off";
   checkRuns(runs);
   about.notes = notes;
   findWarnings();
}

// Compares the two styles and ignores the name, as find and addPaired do.
bool Summary::listed(const Ratio& ratio) {
   for (const Ratio& r : ratios)
      if (r.numerator == ratio.numerator && r.denominator == ratio.denominator)
         return true;
   return false;
}

bool Summary::shown(const Cell& cell, const Measure& measure) {
   return !(cell.coarse && measure.statistics == &Cell::nanoseconds);
}

// Divides medians taken separately, so it can differ from perRun: cycles of 2, 4, 9 over 1, 4, 3
// give 4/3 here, while the runs' own ratios are 2, 1 and 3.
long double Summary::ratio(const Ratio& ratio, int sum, int size) const {
   return cells[sum][ratio.numerator][size].cycles.median() /
          cells[sum][ratio.denominator][size].cycles.median();
}

const Summary::PairedRatio& Summary::perRun(const Ratio& ratio, int sum, int size) const {
   return find(ratio).cells[sum][size];
}

std::string Summary::number(long double value, int most) const {
   return precision.number(value, most);
}

// A pair that the constructor never added gets the figures of the first one, so a new table of
// ratios must go through addPaired too.
const Summary::Paired& Summary::find(const Ratio& ratio) const {
   for (const Paired& p : paired)
      if (p.numerator == ratio.numerator && p.denominator == ratio.denominator)
         return p;
   return paired.front(); // every ratio of `ratios` and `costs` is there
}

void Summary::addPaired(const std::vector<Readings>& runs, const Ratio& ratio) {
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
         // Keeps the first note only. It also makes the overall figure NaN, which matters because
         // `means` then lacks the cells that gave no logarithms.
         if (!note.empty() && overallNote.empty())
            overallNote = note;
         // The mean of logarithms is the logarithm of the geometric mean: ratios of 2 in half the
         // cells and 0.5 in the other half cancel to 1, where an arithmetic mean would give 1.25.
         for (std::size_t r = 0; r < logs.size(); ++r)
            means[r] += logs[r] / (Layout::sumCount * Layout::sizeCount);
      }
   p.overall = pairedRatio(means, overallNote);
   paired.push_back(p);
}

// Raw cycles suffice, since both styles share the run's repetitions and the cell's size, which
// cancel. One unusable run empties the whole result, so a non-empty result has one entry per run,
// in order.
std::vector<double> Summary::logRatios(const std::vector<Readings>& runs, const Ratio& ratio,
                                       int sum, int size, std::string& note) {
   std::vector<double> logs;
   for (std::size_t r = 0; r < runs.size(); ++r) {
      const long double numerator = runs[r].results.cycles[sum][ratio.numerator][size];
      const long double denominator = runs[r].results.cycles[sum][ratio.denominator][size];
      const double value = numerator > 0 && denominator > 0
                               ? static_cast<double>(std::log(numerator / denominator))
                               : NAN;
      // Catches infinite readings as well as the NAN set above for zero, negative or NaN ones.
      if (!std::isfinite(value)) {
         // Runs are numbered from 1 in this text, but from 0 in the context.
         note = "no cycles in run " + std::to_string(r + 1);
         return {};
      }
      logs.push_back(value);
   }
   return logs;
}

// Works on logarithms so that a ratio and its inverse weigh alike; exp turns the centre and both
// ends back into ratios.
Summary::PairedRatio Summary::pairedRatio(const std::vector<double>& logs,
                                          const std::string& note) {
   if (!note.empty())
      return {NAN, NAN, NAN, note};
   const SignedRank centre(logs, 1 - confidence);
   const std::size_t needed = SignedRank::needed(1 - confidence);
   return {std::exp(static_cast<long double>(centre.estimate())),
           std::exp(static_cast<long double>(centre.low())),
           std::exp(static_cast<long double>(centre.high())),
           logs.size() < needed ? "an interval needs at least " + std::to_string(needed) + " runs"
                                : ""};
}

// Needs the cells filled; `runs` is the member here, the count.
void Summary::findWarnings() {
   const std::size_t needed = SignedRank::needed(1 - confidence);
   if (runs < needed)
      found.runsNeeded = needed;
   for (const vecsum::Cell& cell : vecsum::Cell::all()) {
      if (cells[cell.sum][cell.style][cell.size].noisy())
         found.noisy.push_back(cell);
      if (cells[cell.sum][cell.style][cell.size].coarse)
         found.coarse.push_back(cell);
   }
}

void Summary::makeContext(const std::vector<Readings>& runs, const std::string& date) {
   about.processor = distinct(runs, [](const Readings& run) { return run.processor; });
   about.compiler = distinct(runs, [](const Readings& run) { return run.compiler; });
   about.flags = distinct(runs, [](const Readings& run) { return run.flags; });
   about.label = distinct(runs, [](const Readings& run) { return run.label; });
   about.host = distinct(runs, [](const Readings& run) { return run.host; });
   // A run without this key yields an empty text, which distinct leaves out.
   about.binary = distinct(
       runs, [](const Readings& run) { return RunKeys::given(run, "binary").value_or(""); });
   about.source = distinct(runs, [](const Readings& run) { return run.source; });
   about.runs = runs.size();
   for (const Readings& run : runs)
      if (std::find(about.repetitions.begin(), about.repetitions.end(), run.repetitions) ==
          about.repetitions.end())
         about.repetitions.push_back(run.repetitions);
   about.taken = distinct(runs, [](const Readings& run) { return run.taken; });
   about.date = date;

   // The rate of the time-stamp counter: the cycles over the CPU time of
   // the readings whose CPU time is fine enough. A CPU time of 0 or 1 tick
   // for millions of cycles would make it anything; so would a reading of
   // no cycles, a broken timer.
   long double cycles = 0, seconds = 0;
   for (const Readings& run : runs)
      for (const auto& [sum, style, size] : vecsum::Cell::all()) {
         const long double c = run.results.cycles[sum][style][size];
         const long double s = run.results.cpuTime[sum][style][size];
         // The negated comparison also rejects NaN, which `c <= 0` would let through.
         if (!fine(s) || !std::isfinite(s) || !(c > 0) || !std::isfinite(c))
            continue;
         // Summing before dividing weights each reading by its duration, so short ones sway the
         // rate little.
         cycles += c;
         seconds += s;
      }
   // The rate to the digits it is shown with, so that what is made of it
   // agrees with the text.
   if (seconds > 0)
      about.tscGhz = std::stold(number(cycles / seconds / 1e9L, tscDigits));
   // all_of holds for an empty list, hence the separate test. The flag must stand as a whole word
   // between spaces.
   releaseBuild = !runs.empty() && std::all_of(runs.begin(), runs.end(), [](const Readings& run) {
      std::istringstream words(run.flags);
      std::string word;
      while (words >> word)
         if (word == "-DNDEBUG")
            return true;
      return false;
   });
}

void Summary::checkRuns(const std::vector<Readings>& runs) {
   about.ratioRunsNeeded = SignedRank::needed(1 - confidence);
   std::vector<std::vector<double>> logs(runs.size());
   for (const auto& [sum, style, size] : vecsum::Cell::all()) {
      bool whole = true;
      for (const Readings& run : runs)
         whole = whole && run.results.cycles[sum][style][size] > 0 &&
                 std::isfinite(run.results.cycles[sum][style][size]);
      // Dropping the cell for every run keeps the lists aligned: the same position in each is the
      // same cell.
      if (!whole)
         continue;
      // Per element, so that runs with different repetitions can be compared.
      for (std::size_t r = 0; r < runs.size(); ++r)
         logs[r].push_back(static_cast<double>(
             std::log(runs[r].results.cycles[sum][style][size] /
                      (static_cast<long double>(runs[r].repetitions) * Layout::size(size)))));
   }
   for (std::size_t r = 0; r < runs.size(); ++r) {
      int cellsWithout = 0;
      for (const auto& [sum, style, size] : vecsum::Cell::all())
         cellsWithout += !(runs[r].results.cycles[sum][style][size] > 0 &&
                           std::isfinite(runs[r].results.cycles[sum][style][size]));
      if (cellsWithout > 0)
         about.zeroReadings.push_back({r, cellsWithout});
   }
   for (const RunChecks::SlowRun& s : RunChecks::slowRuns(logs))
      about.slowRuns.push_back({s.run, s.percent,
                                runs[s.run].taken.empty()
                                    ? std::nullopt
                                    : std::optional<std::string>(runs[s.run].taken)});
}

} // namespace vecsum
