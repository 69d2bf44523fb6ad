#pragma once

#include <cstdio>
#include <string>

#include <unistd.h>

#include "programs/common/Stopwatch.h"
#include "programs/vecsum-report/runs/Context.h"

namespace vecsum {
namespace {

// The progress of a series of runs on standard error: which run, the time
// elapsed and an estimate of the time left, at the start of every run.
// Silent unless standard error is a terminal, and silent in a child run of
// compare --run, whose parent shows the one progress of all its children's
// runs. One clock (the steady clock from construction) for every tool that
// takes runs.
class Progress {
public:
   // `ownLines`: every run on a line of its own (for runs of children, whose
   // messages on the same terminal would run on into a line rewritten in
   // place); otherwise one line rewritten in place.
   explicit Progress(int runs, bool ownLines = false)
       : runs(runs)
       , ownLines(ownLines)
       , shown(isatty(STDERR_FILENO) == 1 && !Context::isChild()) {}

   // Run `run` (counted from 1) begins; `what`, if given, is shown with it
   // ("run 3 of 8 (new), ...").
   void begin(int run, const std::string& what = "") {
      if (!shown)
         return;
      const double elapsed = seconds();
      std::string line = "run " + std::to_string(run) + " of " + std::to_string(runs) +
                         (what.empty() ? "" : " (" + what + ")") + ", " + clock(elapsed) +
                         " elapsed";
      if (run > 1)
         line += ", about " + clock(elapsed / (run - 1) * (runs - run + 1)) + " left";
      if (ownLines)
         std::fprintf(stderr, "%s\n", line.c_str());
      else
         std::fprintf(stderr, "\r%-60s", line.c_str());
      std::fflush(stderr);
   }

   // All runs are done: the line is cleared.
   void end() {
      if (!shown || ownLines)
         return;
      std::fprintf(stderr, "\r%-60s\r", "");
      std::fflush(stderr);
   }

   // Seconds since construction.
   double seconds() const { return started.seconds(); }

   // "M:SS", the seconds rounded.
   static std::string clock(double seconds) {
      const long whole = static_cast<long>(seconds + 0.5);
      char text[32];
      std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
      return text;
   }

private:
   int runs;
   bool ownLines;
   bool shown;
   Stopwatch started;
};

} // namespace
} // namespace vecsum
