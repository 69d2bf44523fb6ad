#pragma once

#include <string>
#include <vector>

#include "programs/common/CommandLine.h"
#include "programs/common/Layout.h"
#include "programs/vecsum-report/input/Readings.h"
#include "programs/vecsum-report/input/RunKeys.h"
#include "programs/vecsum-report/summary/OutputFormat.h"

namespace vecsum {

// The command line of vecsum-report.
class Options {
public:
   static constexpr const char* usage =
       "usage: vecsum-report [--across KEY[,KEY]] [--json|--markdown|--gbench-json]\n"
       "                     [--svg FILE] [FILE...]\n"
       "       vecsum-report --run N [--repetitions R] [--label NAME]\n"
       "                     [--save FILE [--force]] [--json|--markdown|--gbench-json]\n"
       "                     [--svg FILE]\n"
       "       vecsum-report compare [OPTIONS] BASE NEW   (see vecsum-report compare --help)\n"
       "\n"
       "Summarises readings of vecsum-bench: median, minimum and maximum of CPU cycles\n"
       "and of nanoseconds of CPU time per element for every cell, and the ratios of the\n"
       "styles, as tab-separated values (or JSON) on standard output. Runs are pooled\n"
       "only when alike in processor, compiler, flags, repetitions, label and binary\n"
       "(see --across); a run given twice is refused. Warnings (an unsteady machine,\n"
       "few runs, noisy cells) stand in the output; --run also writes them to\n"
       "standard error.\n"
       "\n"
       "  FILE...          reports of vecsum-bench, concatenated, or files written by\n"
       "                   --save; none or - reads standard input\n"
       "  --run N          take N runs of the benchmark in this process instead\n"
       "  --repetitions R  repetitions per measurement of --run (default 1000000)\n"
       "  --label NAME     name the runs of --run (saved with them; runs of different\n"
       "                   labels are not pooled)\n"
       "  --save FILE      write the readings of --run to FILE at full precision, run by\n"
       "                   run as each finishes; an existing FILE of saved readings\n"
       "                   alike in processor, compiler, flags and repetitions gets\n"
       "                   them after its own, any other existing FILE is refused\n"
       "  --force          let --save replace what FILE holds\n"
       "  --across KEY[,KEY]\n"
       "                   pool runs that differ in processor, compiler, flags,\n"
       "                   repetitions, label or binary (refused otherwise)\n"
       "  --json           one JSON document instead of tab-separated values\n"
       "  --markdown       GitHub-flavoured Markdown instead: what each style costs\n"
       "                   over pure c in one line, a table of the cells, the context\n"
       "                   and the warnings\n"
       "  --gbench-json    the runs in the JSON format of Google Benchmark instead, one\n"
       "                   benchmark per cell with its runs as repetitions\n"
       "  --svg FILE       write a chart of the ratios to pure c and of cycles per\n"
       "                   element to FILE\n"
       "  -h, --help       show this text\n"
       "  --version        show the version\n"
       "\n"
       "An output FILE of - is refused: standard output has the summary (./- names a\n"
       "file called -); two outputs that are one file, or an output that is an input,\n"
       "are refused too. Every file that --run writes to is opened before the first\n"
       "measurement. Ctrl-C\n"
       "(SIGINT) or SIGTERM during --run abandons the run in progress; the finished\n"
       "runs stay saved and are summarised; a second signal ends at once. Exit status\n"
       "0; 1 when a file cannot be written; 2 for a wrong command line or input, or a\n"
       "--save FILE refused; 130 or 143 after SIGINT or SIGTERM.\n";

   // What --label, --base-label and --new-label take.
   static constexpr const char* labelRule =
       "a name of 1 to 64 characters of UTF-8, without tabs or other control characters, "
       "spaces at its ends or the word unknown";

   // Whether a name given on the command line may label runs: what a label
   // of saved readings may be, and valid UTF-8 without control characters
   // (the controls of bidirectional text included).
   static bool goodLabel(const std::string& text);

   // Why `path`, the file of the output `option`, is refused: "-", which
   // stands for standard output elsewhere, is not taken for a file named
   // so, and standard output has the summary. Empty when it is a name.
   static std::string outputName(const std::string& option, const std::string& path);

   int runs = 0;
   long repetitions = Layout::defaultRepetitions;
   std::string save;
   std::string svg;
   OutputFormat format = OutputFormat::Tsv;
   bool force = false;
   std::vector<std::string> files;
   std::string label;
   std::vector<std::string> across;

   // CommandLine::proceed when the command line is good; otherwise the exit
   // status, after the usage (for --help) or a message.
   int parse(int argc, char** argv);
};

} // namespace vecsum
