// vecsum-report: many runs of vecsum-bench in one summary. Reads reports of
// vecsum-bench or saved readings (or takes runs of the benchmark itself), and
// writes per cell the median, minimum and maximum of cycles and of CPU
// nanoseconds per element, the ratios of the styles and the context, as
// tab-separated values or JSON; optionally saves the readings and draws a
// chart. Exit status 0; 1 when a file cannot be written; 2 for a wrong
// command line or input, or a --save destination refused; 128 plus the
// signal's number when SIGINT or SIGTERM ended --run early.
#include <string>

#include "programs/vecsum-report/CompareCommand.h"
#include "programs/vecsum-report/SummaryCommand.h"
#include "programs/vecsum-report/system/OutputFile.h"

int main(int argc, char** argv) {
   // No file or pipe opened from here on takes the place of a closed
   // standard stream.
   vecsum::OutputFile::reserveStandardDescriptors();
   // Subcommands: `vecsum-report NAME ARGUMENTS...` hands the command line
   // from NAME on (NAME in place of the program) to NAME's own function.
   // Every other command line is the summary's.
   if (argc > 1 && std::string(argv[1]) == "compare")
      return vecsum::CompareCommand::run(argc - 1, argv + 1);
   return vecsum::SummaryCommand::run(argc, argv);
}
