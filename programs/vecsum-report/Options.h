/*
 * Turns the argument list into public fields in one pass, then checks which options go together.
 * Parsing stops at the first problem and hands back its text, so the fields are meaningful only
 * after an empty result. Nothing is opened, measured or printed here. When an option is repeated
 * the last value stands, while file names add up in order.
 */
#pragma once

#include <string>
#include <vector>

#include "programs/common/Format.h"
#include "programs/vecsum-bench/Benchmark.h"

namespace vecsum {
namespace {

// The command line of vecsum-report.
class Options {
public:
   static constexpr const char* usage =
       "usage: vecsum-report [--json] [--svg FILE] [FILE...]\n"
       "       vecsum-report --run N [--repetitions R] [--save FILE] [--json] [--svg FILE]\n"
       "\n"
       "Summarises readings of vecsum-bench: median, minimum and maximum of CPU cycles\n"
       "and of nanoseconds of CPU time per element for every cell, and the ratios of the\n"
       "styles, as tab-separated values (or JSON) on standard output.\n"
       "\n"
       "  FILE...          reports of vecsum-bench, concatenated, or files written by\n"
       "                   --save; none or - reads standard input\n"
       "  --run N          take N runs of the benchmark in this process instead\n"
       "  --repetitions R  repetitions per measurement of --run (default 1000000)\n"
       "  --save FILE      write the readings of --run to FILE at full precision\n"
       "  --json           one JSON document instead of tab-separated values\n"
       "  --svg FILE       write a chart of cycles per element to FILE\n"
       "  --help           show this text\n";

   // 0 stands for no --run, which is how the closing checks tell the two modes apart.
   int runs = 0;
   long repetitions = Benchmark::defaultRepetitions;
   std::string save;
   std::string svg;
   bool json = false;
   bool help = false;
   std::vector<std::string> files;

   // Empty when the command line is good, otherwise what is wrong with it.
   std::string parse(int argc, char** argv) {
      // Needed because `repetitions` has a default: its value alone can't show whether the option
      // was given.
      bool repetitionsGiven = false;
      for (int i = 1; i < argc; ++i) {
         std::string argument = argv[i];
         if (argument == "--") {
            // Everything after -- is a file name, even with a leading dash; the closing checks
            // still run.
            files.insert(files.end(), argv + i + 1, argv + argc);
            break;
         }
         // A lone - is too short to be an option and is kept as a file name.
         if (argument.size() < 2 || argument[0] != '-') {
            files.push_back(argument);
            continue;
         }
         std::string value;
         // Splits at the first =, so --svg=a=b.svg yields the option --svg and the value a=b.svg.
         const std::string::size_type equals = argument.find('=');
         const bool inlineValue = equals != std::string::npos;
         if (inlineValue) {
            value = argument.substr(equals + 1);
            argument.erase(equals);
         }
         // Captures `i` by reference: taking the next argument as the value also moves the loop
         // past it.
         const auto takeValue = [&](std::string& into) -> bool {
            if (!inlineValue) {
               if (i + 1 == argc)
                  return false;
               value = argv[++i];
            }
            into = value;
            return true;
         };
         std::string text;
         if (argument == "--json" && !inlineValue)
            json = true;
         else if (argument == "--help" && !inlineValue)
            help = true;
         else if (argument == "--save" || argument == "--svg") {
            // `value` is tested after the call that sets it, so both --svg= and a missing argument
            // are refused.
            if (!takeValue(argument == "--save" ? save : svg) || value.empty())
               return argument + " needs a file name";
         } else if (argument == "--run") {
            long count = 0;
            if (!takeValue(text) || !Format::readCount(text, 1000000, count))
               return "--run needs a number of runs from 1 to 1000000";
            // The limit of 1000000 keeps the narrowing from long to int lossless.
            runs = static_cast<int>(count);
         } else if (argument == "--repetitions") {
            if (!takeValue(text) || !Format::readCount(text, 1000000000000L, repetitions))
               return "--repetitions needs a number from 1 to 1000000000000";
            repetitionsGiven = true;
         } else
            return std::string("unknown option ") + argv[i];
      }
      // An empty `save` means not given, since empty names were refused above.
      if (runs == 0 && (!save.empty() || repetitionsGiven))
         return "--save and --repetitions go with --run";
      if (runs > 0 && !files.empty())
         return "--run reads no FILE";
      return "";
   }
};

} // namespace
} // namespace vecsum
