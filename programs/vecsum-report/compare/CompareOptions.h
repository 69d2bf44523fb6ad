/*
 * Holds the settings of one comparison, each with the default that applies when its option is left
 * out. A caller runs parse() once on a fresh object and reads the fields afterwards, if it
 * returned CommandLine::proceed. `runs` tells the two modes apart: above 0 the programs are run
 * and `inputs` is empty, at 0 `inputs` holds the two sides. Several defaults lie outside what
 * their option accepts, so that "not given" can be told from a real value.
 */
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "programs/common/CommandLine.h"
#include "programs/common/Layout.h"
#include "programs/vecsum-report/input/Readings.h"
#include "programs/vecsum-report/input/RunKeys.h"
#include "programs/vecsum-report/statistics/MannWhitney.h"
#include "programs/vecsum-report/statistics/RunChecks.h"
#include "programs/vecsum-report/summary/Options.h"
#include "programs/vecsum-report/summary/OutputFormat.h"

namespace vecsum {

// The command line of `vecsum-report compare`.
class CompareOptions {
public:
   // Defaults and limits are written out here by hand, such as threshold 2, alpha 0.05 and 1000000
   // repetitions. Nothing ties them to the fields below or to the checks in parse(), so a change
   // there has to be made here too.
   static constexpr const char* usage =
       "usage: vecsum-report compare [OPTION...] BASE NEW\n"
       "       vecsum-report compare --run N --base PROGRAM --new PROGRAM [--repetitions R]\n"
       "                             [--save-base FILE] [--save-new FILE]\n"
       "                             [--base-label NAME] [--new-label NAME] [OPTION...]\n"
       "\n"
       "Compares the runs of NEW with those of BASE cell by cell: median cycles per\n"
       "element of each, the ratio NEW / BASE with its interval, the Mann-Whitney p-value\n"
       "and a verdict (slower, faster, same within the threshold, or unsure), then the\n"
       "geometric mean of the 36 ratios; tab-separated values (or JSON) on standard\n"
       "output. Runs that differ in processor, compiler, flags or repetitions are not\n"
       "compared unless --across names the difference; the runs of one side must share\n"
       "their label and binary too, unless --across names it.\n"
       "\n"
       "  BASE, NEW          saved readings or reports of vecsum-bench (- for standard\n"
       "                     input), each of one or more runs\n"
       "  --run N            take N runs of each program instead, in the order\n"
       "                     A B B A A B B A ..., each child run writing its readings\n"
       "                     to a pipe: PROGRAM --run 1 --repetitions R --save /dev/fd/3\n"
       "  --base PROGRAM     the vecsum-report of the base build (with --run)\n"
       "  --new PROGRAM      the vecsum-report of the new build (with --run)\n"
       "  --repetitions R    repetitions per measurement of --run (default 1000000)\n"
       "  --save-base FILE   write the base readings of --run to FILE, run by run\n"
       "  --save-new FILE    write the new readings of --run to FILE, run by run\n"
       "                     (an existing FILE of alike saved readings gets them after\n"
       "                     its own; any other existing FILE is refused)\n"
       "  --force            let --save-base and --save-new replace what FILE holds\n"
       "  --time-limit S     end a child run that takes longer than S seconds\n"
       "                     (default: 10 times the median run so far, at least 60 s;\n"
       "                     600 s per million repetitions before the first)\n"
       "  --base-label NAME  the label of the base runs of --run (saved with them)\n"
       "  --new-label NAME   the label of the new runs of --run\n"
       "  --threshold PCT    differences within PCT percent are the same (default 2)\n"
       "  --alpha A          significance level of the test, and 1 - A the confidence\n"
       "                     of the intervals (default 0.05)\n"
       "  --across KEY[,KEY] compare across processor, compiler, flags or repetitions;\n"
       "                     pool a side across label or binary\n"
       "  --fail-slower PCT  exit with status 3 when a cell or the geometric mean is\n"
       "                     slower by more than PCT percent for certain (its lower\n"
       "                     bound at confidence 1 - alpha / 37), with status 4 when a\n"
       "                     row cannot be judged (too few runs, a reading of no cycles)\n"
       "                     or runs taken one side after the other drift\n"
       "  --allow-drift      let --fail-slower judge runs that drift all the same\n"
       "  --json             one JSON document instead of tab-separated values\n"
       "  --markdown         GitHub-flavoured Markdown instead: how many cells are\n"
       "                     slower and the geometric mean in one line, a table of the\n"
       "                     cells, context and warnings\n"
       "  --svg FILE         write a chart of the ratios with their intervals to FILE\n"
       "  -h, --help         show this text\n"
       "  --version          show the version\n"
       "\n"
       "Each child runs in a process group of its own, ended as a whole (SIGTERM,\n"
       "SIGKILL 2 s later) at its time limit or on SIGINT or SIGTERM, and so is\n"
       "every process it leaves when it exits; a second signal ends everything at\n"
       "once. An output FILE of - is refused: standard output has the comparison\n"
       "(./- names a file called -); two outputs that are one file, or an output that\n"
       "is an input, are refused too.\n"
       "\n"
       "Exit status: 0; 3 when --fail-slower finds a slower cell; 4 when it cannot\n"
       "judge one; 2 for a wrong command line, a wrong input, unlike runs, a refused\n"
       "--save-base or --save-new FILE or a PROGRAM that cannot be started or is not a\n"
       "vecsum-report; 1 when a file cannot be written or a child run fails (exits\n"
       "with another status, is killed, writes readings that cannot be read, or takes\n"
       "longer than its time limit); 130 or 143 when SIGINT or SIGTERM stops --run.\n";

   // In percent, from 0 to 100: with 2, differences within 2 percent count as the same.
   double threshold = 2;
   // A fraction from 0.0001 to 0.5, not a percentage; 0.05 gives intervals at confidence 0.95. A
   // smaller alpha raises the number of runs that --run has to take, which checkRun() enforces.
   double alpha = 0.05;
   // In percent. 0 is a valid limit, one that fails on any certain slowdown, so only a negative
   // value can mean that there is no gate; test with >= 0, not > 0.
   double failSlower = -1;                  // none
   OutputFormat format = OutputFormat::Tsv; // not GbenchJson
   // Matters only for the files of --save-base and --save-new, and is refused without --run.
   bool force = false;
   // In seconds. The option takes 0.1 and up, so 0 can't be confused with a limit that was given.
   double timeLimit = 0; // 0: the default
   // Concerns the gate of --fail-slower alone: with it, runs that drift are judged all the same.
   bool allowDrift = false;
   // Empty when no chart is wanted. Unlike the save files, it may be given in both modes.
   std::string svg;
   // The keys of --across, split at the commas and checked by RunKeys::parse; empty when the
   // option is left out.
   std::vector<std::string> across;
   // Runs of each program, not of both together: 5 means ten child runs. 0 means that saved inputs
   // are compared.
   int runs = 0;
   // Applies to the child runs of --run only; saved inputs bring their own.
   long repetitions = Layout::defaultRepetitions;
   // With --run both programs are required, and an empty name counts as missing. The save files
   // are optional: an empty name saves nothing.
   std::string baseProgram, newProgram, saveBase, saveNew;
   // Empty unless given; a label that is given has passed Options::goodLabel by the time parse()
   // returns proceed.
   std::string baseLabel, newLabel;
   // In the order of the command line: [0] is BASE and [1] is NEW. Swapping them would turn every
   // ratio over.
   std::vector<std::string> inputs;

   // CommandLine::proceed, or the exit status once --help, --version or a
   // message has been printed. `argv[0]` is the word "compare".
   int parse(int argc, char** argv);

   // Whether --across names this key, spelled exactly so; false for each key when the option
   // wasn't given.
   bool acrossKey(const std::string& key) const {
      return std::find(across.begin(), across.end(), key) != across.end();
   }

private:
   // With --run: the programs and no inputs, enough runs for a verdict, no
   // file named twice. CommandLine::proceed, or the status after a message.
   int checkRun(CommandLine& line) const;

   // Without --run: none of its options, and two inputs, BASE and NEW.
   int checkInputs(CommandLine& line) const;
};

} // namespace vecsum
