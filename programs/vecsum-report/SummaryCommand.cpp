#include "programs/vecsum-report/SummaryCommand.h"

#include <algorithm>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "programs/vecsum-report/input/ReadingsReader.h"
#include "programs/vecsum-report/input/RunKeys.h"
#include "programs/vecsum-report/input/SavedReadings.h"
#include "programs/vecsum-report/output/ContextLines.h"
#include "programs/vecsum-report/output/Outputs.h"
#include "programs/vecsum-report/output/SummaryReport.h"
#include "programs/vecsum-report/output/SummaryWriters.h"
#include "programs/vecsum-report/runs/Context.h"
#include "programs/vecsum-report/runs/CounterRate.h"
#include "programs/vecsum-report/runs/Measurement.h"
#include "programs/vecsum-report/runs/Progress.h"
#include "programs/vecsum-report/runs/SaveFile.h"
#include "programs/vecsum-report/summary/Options.h"
#include "programs/vecsum-report/summary/Summary.h"
#include "programs/vecsum-report/system/Destinations.h"
#include "programs/vecsum-report/system/Exit.h"
#include "programs/vecsum-report/system/Interruption.h"
#include "programs/vecsum-report/system/OutputFile.h"

namespace vecsum {
namespace {

constexpr const char* program = "vecsum-report: ";

void complain(const std::string& message) {
   std::cerr << program << message << '\n';
}

bool open(std::optional<OutputFile>& file, const std::string& path) {
   return Outputs::open(file, path, program);
}

// Writes the summary of `runs`: the chart to `chart` when there is one, the
// table or JSON document to standard output. 0, or 1 after a message for each
// destination that failed; a failed chart does not keep the summary from
// standard output.
int summarise(const Options& options, const std::vector<Readings>& runs,
              std::optional<OutputFile>& chart, const std::vector<Context::Note>& notes = {}) {
   const Summary summary(runs, Context::now(), notes);
   // Runs taken here warn on standard error too, the machine's before the
   // runs, these with the summary; the output holds all of them either way.
   if (options.runs > 0) {
      std::vector<std::string> warnings;
      for (const ContextLines::Line& line : ContextLines::warnings(summary))
         warnings.push_back(ContextLines::shown(line.value));
      Context::warn(warnings, program);
   }
   return Outputs::write(chart, SummaryWriters::chart(), SummaryWriters::text(options.format),
                         SummaryReport{summary, runs, options.runs > 0}, program);
}

// The files of --run, --save's and --svg's, opened before any run is taken.
// CommandLine::proceed, or the exit status after a message.
int openDestinations(const Options& options, const Readings& origin,
                     std::optional<OutputFile>& saved, std::optional<OutputFile>& chart) {
   // The notice that runs are appended, once every destination is accepted.
   std::string appending;
   if (!options.save.empty()) {
      std::vector<Readings> existing;
      std::string message;
      const SaveFile::Status opened =
          SaveFile::open(saved, options.save, options.force, existing, message);
      if (opened != SaveFile::opened) {
         complain(message);
         return opened == SaveFile::cannotWrite ? Exit::cannotWrite : Exit::refused;
      }
      if (!existing.empty()) {
         if (const std::string unlike = SaveFile::unlike(existing, origin, options.save);
             !unlike.empty()) {
            complain(unlike);
            return Exit::refused;
         }
         appending = message;
      }
   }
   if (!options.svg.empty() && !open(chart, options.svg))
      return Exit::cannotWrite;
   // Regular files, named or not yet; Destinations compares the others.
   if (saved && chart && saved->regular() && saved->sameFile(*chart)) {
      complain("--save and --svg name one file, " + options.save + " and " + options.svg +
               "; try --help");
      return Exit::refused;
   }
   Destinations destinations;
   if (saved)
      destinations.output("--save", *saved);
   if (chart)
      destinations.output("--svg", *chart);
   destinations.standardOutput();
   if (const std::string collision = destinations.collision(); !collision.empty()) {
      complain(collision + "; nothing measured");
      return Exit::refused;
   }
   if (!appending.empty())
      complain(appending);
   return CommandLine::proceed;
}

// The runs of --run into `runs`, one by one, each saved into `saved` (where
// there is one) as soon as it is finished, until all are taken, a signal asks
// them to stop or a save fails; false when a save failed.
bool measureRuns(const Options& options, const Readings& origin, std::optional<OutputFile>& saved,
                 std::vector<Readings>& runs, bool& beside) {
   Progress progress(options.runs);
   // Measured over all the runs so far, and saved with each.
   const CounterRate rate;
   bool saveFailed = false;
   for (int number = 1; number <= options.runs && !Interruption::requested(); ++number) {
      progress.begin(number);
      Readings run = origin;
      // Fresh operands for every run, as every run of vecsum-bench has.
      if (!measureRun(run.results, options.repetitions, [] { return !Interruption::requested(); }))
         break;
      run.tscMhz = rate.megahertz();
      runs.push_back(run);
      if (saved) {
         // One block per run: the file holds whole blocks whenever it is read.
         std::ostringstream block;
         SavedReadings::write(block, {run});
         std::string notice;
         if (!SaveFile::write(saved, options.save, block.str(), run, notice, beside)) {
            saveFailed = true;
            break;
         }
         if (!notice.empty())
            complain(notice);
      }
   }
   progress.end();
   return !saveFailed;
}

// --run: every destination is opened first, then the runs are taken one by
// one, each saved as soon as it is finished. A signal abandons the run in
// progress; the finished ones are summarised all the same.
int takeRuns(const Options& options) {
   // From here a signal only asks the runs to stop: caught before the files
   // are opened, it cannot leave behind a file made for results never taken.
   Interruption::catchSignals();
   Readings origin = Context::origin(options.label);
   origin.repetitions = options.repetitions;
   origin.taken = Context::now();
   origin.cpuClock = cpuClock();
   std::optional<OutputFile> saved, chart;
   if (const int status = openDestinations(options, origin, saved, chart);
       status != CommandLine::proceed)
      return status;
   // What may make the readings unstable, noted in the summary's context.
   const std::vector<Context::Note> notes = Context::stability();
   Context::warn(notes, program);

   std::vector<Readings> runs;
   // Whether the runs had to be saved beside the file named (SaveFile).
   bool beside = false;
   const bool saveFailed = !measureRuns(options, origin, saved, runs, beside);
   int status = beside ? Exit::cannotWrite : 0;
   if (saved && (saveFailed || !saved->close())) {
      complain(saved->failure() + "; the runs taken so far are summarised");
      status = Exit::cannotWrite;
   }
   if (Interruption::requested()) {
      const std::string finished = std::to_string(runs.size()) + " finished run" +
                                   (runs.size() == 1 ? "" : "s") +
                                   (saved && status == 0 ? " saved and" : "") + " summarised";
      complain(std::string("interrupted by ") + Interruption::name() + ": " +
               (runs.empty() ? std::string("no run finished") : finished));
      if (!runs.empty())
         summarise(options, runs, chart, notes);
      return Interruption::exitStatus();
   }
   return std::max(status, summarise(options, runs, chart, notes));
}

// Reads every input; false after the message of the first error.
bool readInputs(const Options& options, std::vector<Readings>& runs) {
   const ReadingsReader reader;
   std::vector<std::string> files = options.files;
   if (files.empty()) {
      files.push_back("-");
      if (isatty(STDIN_FILENO) == 1)
         complain("reading reports or saved readings from standard input (the terminal); "
                  "end with Ctrl-D, or see --help");
   }
   for (const std::string& file : files)
      if (const std::string error = reader.read(file, runs); !error.empty()) {
         complain(error);
         return false;
      }
   return true;
}

// The summary of runs given as files or on standard input.
int readRuns(const Options& options) {
   std::optional<OutputFile> chart;
   // No output may be an input: a chart or a summary written over the
   // readings it comes from.
   if (!Outputs::openBeside(chart, options.svg,
                            options.files.empty() ? std::vector<std::string>{"-"} : options.files,
                            program))
      return Exit::refused;
   std::vector<Readings> runs;
   if (!readInputs(options, runs))
      return Exit::refused;
   if (const auto repeated = RunKeys::repeated(runs)) {
      complain(*repeated);
      return Exit::refused;
   }
   if (!RunKeys::alike(runs, program, options.across))
      return Exit::refused;
   return summarise(options, runs, chart);
}

} // namespace

int SummaryCommand::run(int argc, char** argv) {
   Options options;
   const int status = options.parse(argc, argv);
   if (status != CommandLine::proceed)
      return status;
   return options.runs > 0 ? takeRuns(options) : readRuns(options);
}

} // namespace vecsum
