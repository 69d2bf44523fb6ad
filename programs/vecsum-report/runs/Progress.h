#pragma once

#include <cstdio>
#include <string>

#include <unistd.h>

#include "programs/vecsum-report/runs/Context.h"
#include "programs/vecsum-report/system/Stopwatch.h"

namespace vecsum {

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
   void begin(int run, const std::string& what = "");

   // All runs are done: the line is cleared.
   void end();

   // Seconds since construction.
   double seconds() const { return started.seconds(); }

   // "M:SS", the seconds rounded.
   static std::string clock(double seconds);

private:
   int runs;
   bool ownLines;
   bool shown;
   Stopwatch started;
};

} // namespace vecsum
