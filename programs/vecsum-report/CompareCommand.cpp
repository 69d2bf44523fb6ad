#include "programs/vecsum-report/CompareCommand.h"

#include "programs/common/Cell.h"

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
#include "programs/vecsum-report/compare/CompareChart.h"
#include "programs/vecsum-report/compare/CompareFindings.h"
#include "programs/vecsum-report/compare/CompareMarkdownWriter.h"
#include "programs/vecsum-report/compare/CompareOptions.h"
#include "programs/vecsum-report/compare/CompareWriter.h"
#include "programs/vecsum-report/compare/Comparison.h"
#include "programs/vecsum-report/input/ReadingsReader.h"
#include "programs/vecsum-report/input/RunKeys.h"
#include "programs/vecsum-report/output/Outputs.h"
#include "programs/vecsum-report/runs/Context.h"
#include "programs/vecsum-report/runs/Interleaver.h"
#include "programs/vecsum-report/statistics/SignedRankTest.h"
#include "programs/vecsum-report/summary/Summary.h"
#include "programs/vecsum-report/system/Destinations.h"
#include "programs/vecsum-report/system/Exit.h"
#include "programs/vecsum-report/system/OutputFile.h"

namespace vecsum {

namespace {

constexpr const char* program = "vecsum-report compare: ";

bool open(std::optional<OutputFile>& file, const std::string& path) {
   return Outputs::open(file, path, program);
}

// What a side is in the chart's subtitle: the label of its runs
// (--base-label, --new-label, or saved with them) where they have one,
// otherwise its name (the input or the program); then the values of the keys
// compared across.
std::string describe(const CompareOptions& options, const std::vector<Readings>& runs,
                     const std::string& name) {
   const std::optional<std::string> label = RunKeys::given(runs.front(), "label");
   std::string text = !label || options.acrossKey("label") ? name : *label;
   for (const std::string& key : options.across)
      text += ", " + RunKeys::value(runs.front(), key);
   return text;
}

// What the runs warn of: too few for a verdict, noisy cells.
std::vector<Summary::Field> warnings(const std::vector<Readings>& base,
                                     const std::vector<Readings>& fresh,
                                     const CompareFindings& findings) {
   std::vector<Summary::Field> found;
   if (findings.runsNeeded > 0)
      found.push_back({"warning_runs",
                       "BASE has " + std::to_string(base.size()) + " runs and NEW " +
                           std::to_string(fresh.size()) + ": a cell needs at least " +
                           std::to_string(findings.runsNeeded) + " runs a side for a verdict",
                       Summary::Field::Text});
   if (const std::size_t noisy = findings.noisy.size(); noisy > 0)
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
Summary::Field taken(const std::string& key, const std::vector<Readings>& runs) {
   std::vector<std::string> dates;
   for (const Readings& run : runs)
      if (!run.taken.empty())
         dates.push_back(run.taken);
   if (dates.empty())
      return {key, "", Summary::Field::Missing};
   std::sort(dates.begin(), dates.end());
   return {key,
           dates.front() == dates.back() ? dates.front() : dates.front() + " to " + dates.back(),
           Summary::Field::Text};
}

// Which test compared the runs, and why.
std::string pairing(const CompareOptions& options, const Comparison& comparison) {
   if (comparison.paired())
      return "paired: each NEW run with the BASE run beside it in its A B B A block";
   std::string text = "unpaired: the runs of each side as independent samples";
   if (options.runs > 0)
      text += " (interleaved, but " + std::to_string(options.runs) + " pairs are fewer than the " +
              std::to_string(comparison.pairsNeeded()) + " that the paired gate needs)";
   return text;
}

// How the gate decides, in one line of the context.
std::string gateMethod(const Comparison& comparison) {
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

// The estimate and the test in words: of pairs, or of two samples.
std::vector<Summary::Field> methods(const Comparison& comparison) {
   using Field = Summary::Field;
   if (comparison.paired())
      return {{"ratio",
               "exp of the Hodges-Lehmann centre of the log ratios of the pairs of runs (the "
               "median of their Walsh averages); interval from the Wilcoxon signed-rank "
               "distribution",
               Field::Text},
              {"test",
               "two-sided Wilcoxon signed-rank test of the pairs' log ratios, ratios of 1 left "
               "out, ties at their mid-ranks: the exact permutation distribution up to " +
                   std::to_string(SignedRankTest::exactLimit) +
                   " pairs, otherwise normal approximation with tie and continuity correction",
               Field::Text}};
   return {{"ratio",
            "exp of the Hodges-Lehmann shift of log cycles per element (the median "
            "of all NEW/BASE pairs); interval from the Mann-Whitney distribution",
            Field::Text},
           {"test",
            "two-sided Mann-Whitney U: exact up to " + std::to_string(MannWhitney::exactPairs) +
                " pairs of runs (BASE runs x NEW runs), with ties the exact "
                "permutation distribution up to " +
                std::to_string(MannWhitney::exactTiedPairs) +
                " pairs, otherwise normal approximation with tie and continuity "
                "correction",
            Field::Text}};
}

std::vector<Summary::Field> context(const CompareOptions& options,
                                    const std::vector<Readings>& base,
                                    const std::vector<Readings>& fresh,
                                    const std::string (&names)[2], const Comparison& comparison,
                                    const std::vector<Context::Note>& notes) {
   using Field = Summary::Field;
   std::vector<Field> fields;
   fields.push_back({"base", names[0], Field::Text});
   fields.push_back({"new", names[1], Field::Text});
   std::vector<std::string> keys(std::begin(RunKeys::names), std::end(RunKeys::names));
   keys.insert(keys.end(), {"host", "source"});
   for (const std::string& key : keys) {
      const Field::Kind kind = key == "repetitions" ? Field::Number : Field::Text;
      const std::optional<std::string> a = RunKeys::given(base.front(), key);
      const std::optional<std::string> b = RunKeys::given(fresh.front(), key);
      const auto field = [kind](const std::string& name, const std::optional<std::string>& value) {
         return value ? Field{name, *value, kind} : Field{name, "", Field::Missing};
      };
      if (a == b && !options.acrossKey(key)) {
         fields.push_back(field(key, a));
      } else {
         fields.push_back(field("base_" + key, a));
         fields.push_back(field("new_" + key, b));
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
   fields.push_back({"pairing", pairing(options, comparison), Field::Text});
   fields.push_back(taken("base_taken", base));
   fields.push_back(taken("new_taken", fresh));
   fields.push_back({"threshold_pct", Format::number(options.threshold), Field::Number});
   fields.push_back({"alpha", Format::number(options.alpha), Field::Number});
   fields.push_back({"confidence_pct", Format::number((1 - options.alpha) * 100), Field::Number});
   const std::vector<Field> used = methods(comparison);
   fields.insert(fields.end(), used.begin(), used.end());
   fields.push_back({"verdicts",
                     "slower or faster: p <= alpha and the interval beyond the threshold; "
                     "same: the interval within the threshold; unsure otherwise",
                     Field::Text});
   fields.push_back({"runs_needed", std::to_string(comparison.runsNeeded()), Field::Number});
   fields.push_back({"gate", gateMethod(comparison), Field::Text});
   fields.push_back({"gate_confidence_pct", Format::number((1 - comparison.gateLevel()) * 100, 6),
                     Field::Number});
   fields.push_back(
       {"gate_runs_needed", std::to_string(comparison.gateRunsNeeded()), Field::Number});
   fields.push_back({"date", Context::now(), Field::Text});
   for (const Context::Note& note : notes)
      fields.push_back({note.key, note.value, Field::Text});
   return fields;
}
// The runs of BASE and NEW, the names they go by and, with --run, what
// made the machine unsteady while they were taken.
struct Sides {
   std::vector<Readings> runs[2];
   std::string names[2];
   std::vector<Context::Note> notes;
   // Whether runs were saved beside the file named (see SaveFile::write).
   bool beside = false;
};

// --run: the chart's file opened first, then the runs of both programs
// taken, interleaved. CommandLine::proceed, or the exit status after a
// message.
int takeSides(const CompareOptions& options, std::optional<OutputFile>& chart, Sides& sides) {
   if (!options.svg.empty() && !open(chart, options.svg))
      return Exit::cannotWrite;
   sides.notes = Context::stability();
   Context::warn(sides.notes, program);
   // The children run with standard output to /dev/null: this process
   // warns for all of them, once, and shows the one progress of their runs;
   // they are told so. (Told after the interleaver is made, whose progress is
   // this process's own.)
   const bool child = Context::isChild();
   Interleaver interleaver(options.baseProgram, options.newProgram, options.runs,
                           options.repetitions, options.saveBase, options.saveNew, options.across,
                           {options.baseLabel, options.newLabel}, options.timeLimit, options.force);
   setenv(Context::childVariable, "1", 1);
   const std::string failure = interleaver.take(chart ? &*chart : nullptr);
   if (!child)
      unsetenv(Context::childVariable);
   if (!failure.empty()) {
      std::cerr << program << failure << '\n';
      return interleaver.status();
   }
   sides.beside = interleaver.keptBeside();
   sides.runs[0] = interleaver.base();
   sides.runs[1] = interleaver.fresh();
   sides.names[0] = options.baseProgram;
   sides.names[1] = options.newProgram;
   return CommandLine::proceed;
}

// BASE and NEW read from their inputs, once no output is found to be one of
// them (the chart's file is opened first). CommandLine::proceed, or the
// exit status after a message.
int readSides(const CompareOptions& options, std::optional<OutputFile>& chart, Sides& sides) {
   if (!options.svg.empty())
      open(chart, options.svg);
   Destinations destinations;
   if (chart)
      destinations.output("--svg", *chart);
   destinations.standardOutput();
   for (const std::string& input : options.inputs)
      destinations.input(input);
   if (const std::string collision = destinations.collision(); !collision.empty()) {
      std::cerr << program << collision << "; try --help\n";
      return Exit::refused;
   }
   const ReadingsReader reader;
   for (int side = 0; side < 2; ++side) {
      sides.names[side] = options.inputs[side] == "-" ? "standard input" : options.inputs[side];
      if (const std::string error = reader.read(options.inputs[side], sides.runs[side]);
          !error.empty()) {
         std::cerr << program << error << '\n';
         return Exit::refused;
      }
   }
   return CommandLine::proceed;
}

// Refuses sides that differ in a key not compared across, and runs read
// twice. CommandLine::proceed, or the exit status after the messages.
int refuseUnlike(const CompareOptions& options, const Sides& sides) {
   const std::vector<std::string> unlike =
       RunKeys::unlike(sides.runs[0], sides.runs[1], sides.names, options.across);
   for (const std::string& message : unlike)
      std::cerr << program << message << '\n';
   if (!unlike.empty())
      return Exit::refused;
   // Of inputs read: a run on both sides makes them look alike, one given
   // twice on a side makes it look surer than it is.
   std::vector<Readings> all = sides.runs[0];
   all.insert(all.end(), sides.runs[1].begin(), sides.runs[1].end());
   if (const auto repeated = RunKeys::repeated(all); repeated && options.runs == 0) {
      std::cerr << program << *repeated << '\n';
      return Exit::refused;
   }
   return CommandLine::proceed;
}

// The comparison's context and warnings, its chart and its text, then the
// gate. The exit status.
int writeComparison(const CompareOptions& options, const Sides& sides,
                    std::optional<OutputFile>& chart, const Comparison& comparison) {
   std::vector<Summary::Field> fields =
       context(options, sides.runs[0], sides.runs[1], sides.names, comparison, sides.notes);
   // Runs taken here warn on standard error too, the machine's before the
   // runs, these now; the context holds all of them either way.
   for (const Context::Note& note : sides.notes)
      if (!note.warning.empty())
         fields.push_back({"warning_" + note.key, note.warning, Summary::Field::Text});
   std::vector<std::string> warned;
   const CompareFindings findings = CompareFindings::of(sides.runs[0], sides.runs[1], comparison);
   for (const Summary::Field& warning : warnings(sides.runs[0], sides.runs[1], findings)) {
      fields.push_back(warning);
      warned.push_back(warning.value);
   }
   if (options.runs > 0)
      Context::warn(warned, program);
   if (!options.svg.empty() && !chart)
      open(chart, options.svg);
   std::ostringstream text;
   const std::vector<Summary::Field> after = {
       {"unsure", comparison.decision(), Summary::Field::Text},
       {"slow_runs", comparison.slowRunsText(), Summary::Field::Text},
       {"drift", comparison.driftText(), Summary::Field::Text}};
   if (options.json)
      CompareWriter::json(text, comparison, fields, after);
   else if (options.markdown)
      CompareMarkdownWriter::write(text, comparison, findings, fields, 1 - options.alpha, after);
   else
      CompareWriter::tsv(text, comparison, fields, after);
   // A chart that cannot be written does not keep the comparison from
   // standard output; the exit status tells of it, and the gate is not asked.
   const auto draw = [&](std::ostream& svg) {
      CompareChart::write(svg, comparison, describe(options, sides.runs[0], sides.names[0]),
                          describe(options, sides.runs[1], sides.names[1]), options.threshold,
                          1 - options.alpha);
   };
   if (const int status = Outputs::write(chart, draw, text.str(), program); status != 0)
      return status;
   if (sides.beside)
      return Exit::cannotWrite;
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
      for (const std::string& warning : gate.warnings)
         std::cerr << program << "warning: " << warning << '\n';
      return gate.status;
   }
   return Exit::success;
}

} // namespace

int CompareCommand::run(int argc, char** argv) {
   CompareOptions options;
   if (const int parsed = options.parse(argc, argv); parsed != CommandLine::proceed)
      return parsed;
   Sides sides;
   // The chart's file: opened before the first child starts, or before the
   // inputs are read.
   std::optional<OutputFile> chart;
   if (const int status =
           options.runs > 0 ? takeSides(options, chart, sides) : readSides(options, chart, sides);
       status != CommandLine::proceed)
      return status;
   if (const int status = refuseUnlike(options, sides); status != CommandLine::proceed)
      return status;
   const Comparison comparison(
       sides.runs[0], sides.runs[1],
       {options.threshold, options.alpha, options.runs > 0, options.allowDrift});
   return writeComparison(options, sides, chart, comparison);
}

} // namespace vecsum
