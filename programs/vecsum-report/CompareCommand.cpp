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
#include "programs/vecsum-report/compare/CompareContext.h"
#include "programs/vecsum-report/compare/CompareFindings.h"
#include "programs/vecsum-report/compare/CompareOptions.h"
#include "programs/vecsum-report/compare/Comparison.h"
#include "programs/vecsum-report/compare/ComparisonReport.h"
#include "programs/vecsum-report/compare/ComparisonWriters.h"
#include "programs/vecsum-report/compare/GateLines.h"
#include "programs/vecsum-report/input/ReadingsReader.h"
#include "programs/vecsum-report/input/RunKeys.h"
#include "programs/vecsum-report/output/ContextLines.h"
#include "programs/vecsum-report/output/Outputs.h"
#include "programs/vecsum-report/runs/Context.h"
#include "programs/vecsum-report/runs/Interleaver.h"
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
      text += ", " + ContextLines::shown(RunKeys::given(runs.front(), key));
   return text;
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
   if (!Outputs::openBeside(chart, options.svg, options.inputs, program))
      return Exit::refused;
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

// The gate of --fail-slower `percent`: every row that fails, or that cannot
// be judged, in one line; warnings of slow runs and drift besides. The exit
// status.
int judge(const Comparison& comparison, double percent) {
   if (!comparison.slowRuns().empty())
      std::cerr << program << "warning: " << CompareContext::slowRuns(comparison) << '\n';
   if (!comparison.drifts().empty())
      std::cerr << program << "warning: " << CompareContext::drift(comparison) << '\n';
   const GateLines gate = GateLines::of(comparison, percent);
   for (const std::string& line : gate.lines)
      std::cerr << program << line << '\n';
   for (const std::string& warning : gate.warnings)
      std::cerr << program << "warning: " << warning << '\n';
   return gate.status;
}

// The comparison's context and warnings, its chart and its text, then the
// gate. The exit status.
int writeComparison(const CompareOptions& options, const Sides& sides,
                    std::optional<OutputFile>& chart, const Comparison& comparison) {
   const CompareContext::Sides both{sides.runs[0], sides.runs[1], sides.names, sides.notes};
   // Runs taken here warn on standard error too, the machine's before the
   // runs, these now; the context holds all of them either way.
   std::vector<ContextLines::Line> lines = CompareContext::of(options, both, comparison);
   std::vector<std::string> warned;
   const CompareFindings findings = CompareFindings::of(sides.runs[0], sides.runs[1], comparison);
   for (const ContextLines::Line& warning : CompareContext::warnings(both, findings)) {
      lines.push_back(warning);
      warned.push_back(ContextLines::shown(warning.value));
   }
   if (options.runs > 0)
      Context::warn(warned, program);
   if (!options.svg.empty() && !chart)
      open(chart, options.svg);
   const std::vector<ContextLines::Line> after = CompareContext::after(comparison);
   const std::vector<ContextLines::Line> found = CompareContext::found(comparison);
   const ComparisonReport report{comparison,
                                 findings,
                                 lines,
                                 after,
                                 found,
                                 describe(options, sides.runs[0], sides.names[0]),
                                 describe(options, sides.runs[1], sides.names[1]),
                                 options.threshold,
                                 1 - options.alpha};
   // A chart that cannot be written does not keep the comparison from
   // standard output; the exit status tells of it, and the gate is not asked.
   if (const int status = Outputs::write(chart, ComparisonWriters::chart(),
                                         ComparisonWriters::text(options.format), report, program);
       status != 0)
      return status;
   if (sides.beside)
      return Exit::cannotWrite;
   return options.failSlower >= 0 ? judge(comparison, options.failSlower) : Exit::success;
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
