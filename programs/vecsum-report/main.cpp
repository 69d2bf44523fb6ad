// vecsum-report: many runs of vecsum-bench in one summary. Reads reports of
// vecsum-bench or saved readings (or takes runs of the benchmark itself), and
// writes per cell the median, minimum and maximum of cycles and of CPU
// nanoseconds per element, the ratios of the styles and the context, as
// tab-separated values or JSON; optionally saves the readings and draws a
// chart. Exit status 0, 1 when a file cannot be written, 2 for a wrong command
// line or input.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "programs/vecsum-bench/Benchmark.h"
#include "programs/vecsum-report/CompareCommand.h"
#include "programs/vecsum-report/Context.h"
#include "programs/vecsum-report/JsonWriter.h"
#include "programs/vecsum-report/Options.h"
#include "programs/vecsum-report/Progress.h"
#include "programs/vecsum-report/ReadingsReader.h"
#include "programs/vecsum-report/RunKeys.h"
#include "programs/vecsum-report/SavedReadings.h"
#include "programs/vecsum-report/Summary.h"
#include "programs/vecsum-report/SvgChart.h"
#include "programs/vecsum-report/TsvWriter.h"

namespace {

using namespace vecsum;

constexpr const char* program = "vecsum-report: ";

// This machine and this build, as of now.
Readings localOrigin() {
   Readings origin;
   origin.processor = Context::processor();
   origin.compiler = Context::compiler();
   origin.flags = Context::flags();
   return origin;
}

std::vector<Readings> takeRuns(const Options& options) {
   Readings origin = localOrigin();
   origin.repetitions = options.repetitions;
   origin.taken = Context::now();
   std::vector<Readings> runs;
   Progress progress(options.runs);
   for (int run = 1; run <= options.runs; ++run) {
      progress.begin(run);
      // Fresh operands for every run, as every run of vecsum-bench has.
      Benchmark benchmark;
      runs.push_back(origin);
      benchmark.run(runs.back().results, options.repetitions);
   }
   progress.end();
   return runs;
}

// Reads every input; false after the message of the first error.
bool readInputs(const Options& options, std::vector<Readings>& runs) {
   const ReadingsReader reader(localOrigin());
   std::vector<std::string> files = options.files;
   if (files.empty())
      files.push_back("-");
   for (const std::string& file : files) {
      std::optional<ParseError> error;
      if (file == "-") {
         error = reader.read(std::cin, "standard input", runs);
      } else {
         std::ifstream in(file, std::ios::binary);
         if (!in) {
            std::cerr << program << "cannot open " << file << ": " << std::strerror(errno) << '\n';
            return false;
         }
         error = reader.read(in, file, runs);
      }
      if (error) {
         std::cerr << program << error->message() << '\n';
         return false;
      }
   }
   return true;
}

// Writes a file through `write`; false after a message when that fails.
template <typename Write>
bool writeFile(const std::string& file, Write write) {
   std::ofstream out(file, std::ios::binary);
   if (out)
      write(out);
   out.close();
   if (!out) {
      std::cerr << program << "cannot write " << file << ": " << std::strerror(errno) << '\n';
      return false;
   }
   return true;
}

} // namespace

int main(int argc, char** argv) {
   if (argc > 1 && std::string(argv[1]) == "compare")
      return CompareCommand::run(argc - 1, argv + 1);
   Options options;
   const std::string wrong = options.parse(argc, argv);
   if (!wrong.empty()) {
      std::cerr << program << wrong << "\n\n" << Options::usage;
      return 2;
   }
   if (options.help) {
      std::cout << Options::usage;
      return 0;
   }

   std::vector<Readings> runs;
   std::vector<Context::Note> notes;
   if (options.runs > 0) {
      notes = Context::stability();
      Context::warn(notes, program);
      runs = takeRuns(options);
      if (!options.save.empty() &&
          !writeFile(options.save, [&](std::ostream& out) { SavedReadings::write(out, runs); }))
         return 1;
   } else if (!readInputs(options, runs)) {
      return 2;
   }

   if (!RunKeys::alike(runs, program))
      return 2;
   const Summary summary(runs, Context::now(), notes);
   if (!options.svg.empty() &&
       !writeFile(options.svg, [&](std::ostream& out) { SvgChart::write(out, summary); }))
      return 1;
   if (options.json)
      JsonWriter::write(std::cout, summary);
   else
      TsvWriter::write(std::cout, summary);
   std::cout.flush();
   return std::cout ? 0 : 1;
}
