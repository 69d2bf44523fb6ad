/*
 * Carries one comparison from the command line to the exit status. The runs of both sides are
 * either taken here by the interleaver or read from two inputs; from there on both ways share one
 * path: check the runs, compare them, collect the context, write the chart, write the report,
 * judge the gate. The order matters, as each step relies on the checks before it and the context
 * reads the first run of each side. Reports are built in memory and written whole. Failed checks
 * of the runs end with status 2, output that cannot be written with 1.
 */
#pragma once

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "programs/common/CommandLine.h"
#include "programs/common/Format.h"
#include "programs/common/OutputFile.h"
#include "programs/vecsum-report/compare/CompareChart.h"
#include "programs/vecsum-report/compare/CompareOptions.h"
#include "programs/vecsum-report/compare/CompareWriter.h"
#include "programs/vecsum-report/compare/Comparison.h"
#include "programs/vecsum-report/input/ReadingsReader.h"
#include "programs/vecsum-report/input/RunKeys.h"
#include "programs/vecsum-report/output/MarkdownWriter.h"
#include "programs/vecsum-report/runs/Context.h"
#include "programs/vecsum-report/runs/Interleaver.h"
#include "programs/vecsum-report/summary/Summary.h"

namespace vecsum {
namespace {

// `vecsum-report compare`: reads or takes the runs of BASE and NEW, refuses
// unlike runs, compares them and writes the comparison.
class CompareCommand {
public:
   // `argv[0]` is the word "compare". Returns the exit status.
   static int run(int argc, char** argv) {
      // The parser decides whether there is work to do: a result other than proceed is already the
      // exit status.
      CompareOptions options;
      const int parsed = options.parse(argc, argv);
      if (parsed != CommandLine::proceed)
         return parsed;

      // Index 0 is BASE and 1 is NEW, here and in names, options.inputs and the helpers below.
      std::vector<Readings> sides[2];
      std::string names[2];
      std::vector<Context::Note> notes;
      // The chart's file: with --run opened before the first child starts,
      // otherwise once the inputs are read.
      std::optional<OutputFile> chart;
      if (options.runs > 0) {
         // A path that cannot be written ends the command here, before time is spent on runs whose
         // chart would be lost.
         if (!options.svg.empty() && !open(chart, options.svg))
            return 1;
         // Noted before the first run, so the notes tell of the machine as the runs found it. They
         // stay empty when inputs are read, since this machine need not be the one that made them.
         notes = Context::stability();
         Context::warn(notes, program);
         // The children run with standard output to /dev/null: this process
         // warns for all of them, once, and shows the one progress of their
         // runs; they are told so. (Told after the interleaver is made, whose
         // progress is this process's own.)
         const bool child = Context::isChild();
         Interleaver interleaver(options.baseProgram, options.newProgram, options.runs,
                                 options.repetitions, options.saveBase, options.saveNew,
                                 options.across, {options.baseLabel, options.newLabel},
                                 options.timeLimit, options.force);
         // Children inherit the environment, so the mark has to be set before take() starts them.
         setenv(Context::childVariable, "1", 1);
         const std::string failure = interleaver.take(chart ? &*chart : nullptr);
         // Where this process was itself started as a child, the mark was there before and stays;
         // otherwise it is removed so that it does not outlast the runs.
         if (!child)
            unsetenv(Context::childVariable);
         // An empty string means success. The interleaver chooses the exit status, as it knows
         // what kind of failure ended the runs.
         if (!failure.empty()) {
            std::cerr << program << failure << '\n';
            return interleaver.status();
         }
         sides[0] = interleaver.base();
         sides[1] = interleaver.fresh();
         names[0] = options.baseProgram;
         names[1] = options.newProgram;
      } else {
         const ReadingsReader reader;
         for (int side = 0; side < 2; ++side) {
            names[side] = options.inputs[side] == "-" ? "standard input" : options.inputs[side];
            // Both sides go through one reader, BASE first. The first error ends the command, so
            // NEW is not read after BASE has failed.
            if (const std::string error = reader.read(options.inputs[side], sides[side]);
                !error.empty()) {
               std::cerr << program << error << '\n';
               return 2;
            }
         }
      }

      // Keys named in options.across are passed along because they are meant to differ between the
      // sides.
      const std::vector<std::string> unlike =
          RunKeys::unlike(sides[0], sides[1], names, options.across);
      // All messages are printed before the command gives up, so that one attempt shows every
      // difference found.
      for (const std::string& message : unlike)
         std::cerr << program << message << '\n';
      if (!unlike.empty())
         return 2;
      // Of inputs read: a run on both sides makes them look alike, one given
      // twice on a side makes it look surer than it is.
      std::vector<Readings> all = sides[0];
      all.insert(all.end(), sides[1].begin(), sides[1].end());
      // Both sides are searched as one list, which finds a run repeated within a side as well as
      // one shared between the sides. Runs taken by this process are let through.
      if (const auto repeated = RunKeys::repeated(all); repeated && options.runs == 0) {
         std::cerr << program << *repeated << '\n';
         return 2;
      }

      // The last setting tells the comparison whether the runs were taken here, and so
      // interleaved.
      const Comparison comparison(sides[0], sides[1],
                                  {options.threshold, options.alpha, options.runs > 0});
      // From here on the order of fields is the order in the report: the context, then the
      // machine's warnings, then those about the runs.
      std::vector<Summary::Field> fields =
          context(options, sides[0], sides[1], names, comparison, notes);
      // Runs taken here warn on standard error too, the machine's before the
      // runs, these now; the context holds all of them either way.
      for (const Context::Note& note : notes)
         if (!note.warning.empty())
            fields.push_back({"warning_" + note.key, note.warning, Summary::Field::Text});
      // Keeps the bare texts beside the fields, since standard error gets the sentences without
      // their keys.
      std::vector<std::string> warned;
      for (const Summary::Field& warning : warnings(sides[0], sides[1], comparison)) {
         fields.push_back(warning);
         warned.push_back(warning.value);
      }
      if (options.runs > 0)
         Context::warn(warned, program);
      // A chart that cannot be written does not keep the comparison from
      // standard output; the exit status tells of it.
      int status = 0;
      // With --run the chart is open by now, and opening it again would replace the file object
      // that was handed to the interleaver.
      if (!options.svg.empty() && !chart)
         open(chart, options.svg);
      // Three cases: no chart wanted, where chart is empty; a chart that is open; and one whose
      // opening failed, where chart holds a file that is not good.
      if (chart && chart->good()) {
         std::ostringstream svg;
         CompareChart::write(svg, comparison, describe(options, sides[0], names[0]),
                             describe(options, sides[1], names[1]), options.threshold,
                             1 - options.alpha);
         // Closing is checked as well as writing, because buffered output can fail as late as
         // that.
         if (!chart->write(svg.str()) || !chart->close()) {
            std::cerr << program << chart->failure() << '\n';
            status = 1;
         }
      } else if (chart) {
         status = 1; // named when it was opened
      }
      // Built once, as the JSON, Markdown and TSV forms place these fields after the rows, while
      // the gate below reads them again for its warnings.
      std::ostringstream text;
      const std::vector<Summary::Field> after = {
          {"unsure", comparison.decision(), Summary::Field::Text},
          {"slow_runs", comparison.slowRunsText(), Summary::Field::Text},
          {"drift", comparison.driftText(), Summary::Field::Text}};
      if (options.json)
         CompareWriter::json(text, comparison, fields, after);
      else if (options.markdown)
         MarkdownWriter::comparison(text, comparison, fields, 1 - options.alpha, after);
      else
         CompareWriter::tsv(text, comparison, fields, after);
      OutputFile out = OutputFile::standardOutput();
      if (!out.write(text.str())) {
         std::cerr << program << out.failure() << '\n';
         return 1;
      }
      // A failed chart outranks the gate: the status is then 1 and the gate is not judged, so a
      // caller cannot take the result for a passed or failed gate.
      if (status != 0)
         return status;
      // A negative value stands for no gate asked for; 0 is a real gate that tolerates no
      // slowdown.
      if (options.failSlower >= 0) {
         // The gate: every row that fails, or that cannot be judged, in one
         // line; warnings of slow runs and drift besides.
         for (const char* warning : {"slow_runs", "drift"})
            for (const Summary::Field& field : after)
               if (field.key == warning && field.value != "none")
                  std::cerr << program << "warning: " << field.value << '\n';
         const Comparison::Gate gate = comparison.gate(options.failSlower);
         for (const std::string& line : gate.lines)
            std::cerr << program << line << '\n';
         // The gate's status becomes the command's, which lets a script act on it without reading
         // the report.
         return gate.status;
      }
      return 0;
   }

private:
   static constexpr const char* program = "vecsum-report compare: ";

   // Opens the file `path` for results into `file`; false after a message
   // when that fails.
   static bool open(std::optional<OutputFile>& file, const std::string& path) {
      // The object is made even when opening fails: its failure text is needed for the message,
      // and run() later tells a failed chart from an unwanted one by it.
      file.emplace(path);
      if (file->good())
         return true;
      std::cerr << program << file->failure() << '\n';
      return false;
   }

   // What a side is in the chart's subtitle: the label of its runs
   // (--base-label, --new-label, or saved with them) where they have one,
   // otherwise its name (the input or the program); then the values of the
   // keys compared across.
   static std::string describe(const CompareOptions& options, const std::vector<Readings>& runs,
                               const std::string& name) {
      // The label is passed over when it is one of the keys compared across, since the loop below
      // adds it and it would appear twice. With no label and across holding only host, the text is
      // the name, a comma and the host. The side must hold at least one run.
      const std::string label = RunKeys::value(runs.front(), "label");
      std::string text = label == "unknown" || options.acrossKey("label") ? name : label;
      for (const std::string& key : options.across)
         text += ", " + RunKeys::value(runs.front(), key);
      return text;
   }

   // What the runs warn of: too few for a verdict, noisy cells.
   static std::vector<Summary::Field> warnings(const std::vector<Readings>& base,
                                               const std::vector<Readings>& fresh,
                                               const Comparison& comparison) {
      std::vector<Summary::Field> found;
      const std::size_t needed = comparison.runsNeeded();
      // One short side is enough: with 4 runs needed, 3 of BASE and 10 of NEW still warn, as the
      // larger side cannot make up for the smaller.
      if (base.size() < needed || fresh.size() < needed)
         found.push_back({"warning_runs",
                          "BASE has " + std::to_string(base.size()) + " runs and NEW " +
                              std::to_string(fresh.size()) + ": a cell needs at least " +
                              std::to_string(needed) + " runs a side for a verdict",
                          Summary::Field::Text});
      int noisy = 0;
      for (int sum = 0; sum < Layout::sumCount; ++sum)
         for (int style = 0; style < Layout::styleCount; ++style)
            for (int size = 0; size < Layout::sizeCount; ++size) {
               const Comparison::Row& row = comparison.row(sum, style, size);
               // A cell counts once even when both sides are noisy, so the number cannot exceed
               // the count of cells. A noise that is NaN compares false and is not counted.
               noisy +=
                   row.baseNoise > Summary::noisyPercent || row.newNoise > Summary::noisyPercent
                       ? 1
                       : 0;
            }
      if (noisy > 0)
         found.push_back({"warning_noisy",
                          std::to_string(noisy) + " of " + std::to_string(Comparison::cellCount) +
                              " cells are noisy: the cycles per element of BASE or NEW stray by "
                              "more than " +
                              Format::number(Summary::noisyPercent) +
                              "% from the median (base_noise_pct, new_noise_pct)",
                          Summary::Field::Text});
      return found;
   }

   // The earliest and the latest date of the runs.
   static Summary::Field taken(const std::string& key, const std::vector<Readings>& runs) {
      // Runs without a date are left out, so the span covers only those that carry one. With no
      // dates at all the field is marked Missing instead of holding an empty text.
      std::vector<std::string> dates;
      for (const Readings& run : runs)
         if (!run.taken.empty())
            dates.push_back(run.taken);
      if (dates.empty())
         return {key, "", Summary::Field::Missing};
      // Sorted as text, which is the order of time as long as the dates share one format with the
      // largest unit first. A single date, or equal ones, is shown once and not as a span.
      std::sort(dates.begin(), dates.end());
      return {key,
              dates.front() == dates.back() ? dates.front() : dates.front() + " to " + dates.back(),
              Summary::Field::Text};
   }

   // Describes the comparison so that the report can be understood by itself: the sides, their
   // keys, the settings, the methods in words and the machine. Keys are read from the first run of
   // each side, so neither side may be empty.
   static std::vector<Summary::Field>
   context(const CompareOptions& options, const std::vector<Readings>& base,
           const std::vector<Readings>& fresh, const std::string (&names)[2],
           const Comparison& comparison, const std::vector<Context::Note>& notes) {
      using Field = Summary::Field;
      std::vector<Field> fields;
      fields.push_back({"base", names[0], Field::Text});
      fields.push_back({"new", names[1], Field::Text});
      std::vector<std::string> keys(std::begin(RunKeys::names), std::end(RunKeys::names));
      // Host and source are reported with the keys in RunKeys::names but are not among them, so
      // they are added here for the report alone.
      keys.insert(keys.end(), {"host", "source"});
      for (const std::string& key : keys) {
         const Field::Kind kind = key == "repetitions" ? Field::Number : Field::Text;
         const std::string a = RunKeys::value(base.front(), key);
         const std::string b = RunKeys::value(fresh.front(), key);
         // One field serves both sides when the values agree. Hosts a and b give base_host and
         // new_host instead. A key compared across is split even when its values are equal, so a
         // reader finds it under the same two names each time.
         if (a == b && !options.acrossKey(key)) {
            fields.push_back({key, a, a == "unknown" ? Field::Missing : kind});
         } else {
            fields.push_back({"base_" + key, a, a == "unknown" ? Field::Missing : kind});
            fields.push_back({"new_" + key, b, b == "unknown" ? Field::Missing : kind});
         }
      }
      std::string across;
      for (const std::string& key : options.across)
         across += (across.empty() ? "" : ", ") + key;
      fields.push_back({"across", across.empty() ? "none" : across, Field::Text});
      fields.push_back({"base_runs", std::to_string(base.size()), Field::Number});
      fields.push_back({"new_runs", std::to_string(fresh.size()), Field::Number});
      if (options.runs > 0)
         fields.push_back(
             {"order", "interleaved one run at a time, A B B A A B B A ...", Field::Text});
      fields.push_back(taken("base_taken", base));
      fields.push_back(taken("new_taken", fresh));
      fields.push_back({"threshold_pct", Format::number(options.threshold), Field::Number});
      fields.push_back({"alpha", Format::number(options.alpha), Field::Number});
      // The complement of alpha in percent: an alpha of 0.05 gives 95.
      fields.push_back(
          {"confidence_pct", Format::number((1 - options.alpha) * 100), Field::Number});
      fields.push_back({"ratio",
                        "exp of the Hodges-Lehmann shift of log cycles per element (the median "
                        "of all NEW/BASE pairs); interval from the Mann-Whitney distribution",
                        Field::Text});
      // The limits are taken from MannWhitney's constants, so the text follows when they change.
      // Pairs here are products of run counts: 5 runs against 5 make 25 pairs.
      fields.push_back({"test",
                        "two-sided Mann-Whitney U: exact up to " +
                            std::to_string(MannWhitney::exactPairs) +
                            " pairs of runs (BASE runs x NEW runs), with ties the exact "
                            "permutation distribution up to " +
                            std::to_string(MannWhitney::exactTiedPairs) +
                            " pairs, otherwise normal approximation with tie and continuity "
                            "correction",
                        Field::Text});
      fields.push_back({"verdicts",
                        "slower or faster: p <= alpha and the interval beyond the threshold; "
                        "same: the interval within the threshold; unsure otherwise",
                        Field::Text});
      fields.push_back({"runs_needed", std::to_string(comparison.runsNeeded()), Field::Number});
      // The divisor counts the geometric mean as a row of its own beside the cells: 36 cells make
      // 37 rows.
      fields.push_back({"gate",
                        "--fail-slower PCT fails where a row's lower bound (gate_low) at "
                        "confidence 1 - alpha / " +
                            std::to_string(Comparison::gateRows) +
                            " lies above 1 + PCT / 100: Bonferroni over the " +
                            std::to_string(Comparison::cellCount) +
                            " cells and the geometric mean, so that it fires on no real "
                            "slowdown in at most alpha of comparisons",
                        Field::Text});
      // Six digits, because the level lies close to 100: 1 - 0.05 / 37 is 99.8649%, which fewer
      // digits would round to 99.9 or 100.
      fields.push_back({"gate_confidence_pct",
                        Format::number((1 - comparison.gateLevel()) * 100, 6), Field::Number});
      fields.push_back(
          {"gate_runs_needed", std::to_string(comparison.gateRunsNeeded()), Field::Number});
      // The time of this report, which may be long after the runs; their own dates are in
      // base_taken and new_taken.
      fields.push_back({"date", Context::now(), Field::Text});
      // Only the values of the notes go in here; run() adds their warnings after the context.
      for (const Context::Note& note : notes)
         fields.push_back({note.key, note.value, Field::Text});
      return fields;
   }
};

} // namespace
} // namespace vecsum
