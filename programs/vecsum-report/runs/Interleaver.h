#pragma once

#include <algorithm>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "programs/common/Format.h"
#include "programs/vecsum-report/input/Readings.h"
#include "programs/vecsum-report/input/ReadingsReader.h"
#include "programs/vecsum-report/input/RunKeys.h"
#include "programs/vecsum-report/input/SavedReadings.h"
#include "programs/vecsum-report/runs/ChildRun.h"
#include "programs/vecsum-report/runs/Context.h"
#include "programs/vecsum-report/runs/Progress.h"
#include "programs/vecsum-report/runs/SaveFile.h"
#include "programs/vecsum-report/system/Interruption.h"
#include "programs/vecsum-report/system/OutputFile.h"

namespace vecsum {

// Runs of two builds of vecsum-report taken in turn, one run at a time, in
// the order A B B A A B B A ...: whatever drifts on the machine (the clock,
// other load, the temperature) falls on both sides alike. Every run is a
// child `PROGRAM --run 1 --repetitions R --save /dev/fd/3` whose saved
// readings come back through a pipe and are checked like any input; each is
// appended to its side's file (if any) as soon as it is in.
//
// Before the first run, each program is asked for its --version (a short
// probe): one that cannot be started, or that is not a vecsum-report and so
// would print no readings, is refused before anything runs. The files are
// opened before the first child starts (see SaveFile: an existing file is
// appended to or refused). Each run has a time limit (ChildRun). Runs that
// may not be compared (see RunKeys::unlike) stop everything as soon as they
// are in, with those taken kept. The first child that fails stops
// everything, the runs taken so far kept; so does SIGINT or SIGTERM
// (Interruption), which also ends the child that runs.
class Interleaver {
public:
   struct Side {
      const char* name; // "base" or "new"
      std::string program;
      std::string save; // empty: not saved
      std::vector<Readings> runs;
      std::optional<OutputFile> file; // open while the runs are taken
      std::string label;              // given to every run; empty: none
      std::vector<Readings> existing; // the runs the file held before
   };

   // How long a probe (PROGRAM --version) may take: a vecsum-report answers
   // in milliseconds, and a program that answers nothing (vecsum-bench, which
   // ignores its arguments and measures) is refused within half a second.
   static constexpr double probeLimit = 0.5;

   Interleaver(const std::string& baseProgram, const std::string& newProgram, int runs,
               long repetitions, const std::string& saveBase, const std::string& saveNew,
               std::vector<std::string> across = {}, const std::vector<std::string>& labels = {},
               double timeLimit = 0, bool force = false)
       : sides{{"base", baseProgram, saveBase, {}, {}, {}, {}},
               {"new", newProgram, saveNew, {}, {}, {}, {}}}
       , runs(runs)
       , repetitions(repetitions)
       , across(std::move(across))
       , timeLimit(timeLimit)
       , force(force)
       , progress(2 * runs, true) {
      for (std::size_t side = 0; side < 2 && side < labels.size(); ++side)
         sides[side].label = labels[side];
   }

   // The side of each of the 2N runs in turn: 0 for BASE, 1 for NEW.
   static std::vector<int> order(int runs);

   // Takes all runs. Empty when they are all in; otherwise the message of
   // what stopped them, which also says what was kept. `chart`, when given,
   // is a file that no readings may go to.
   std::string take(const OutputFile* chart = nullptr);

   // The exit status that tells what stopped take(): 0 when nothing did; 2
   // for runs that may not be compared, a refused file or a program that is
   // not a vecsum-report or cannot be started; 128 plus the signal's number
   // after SIGINT or SIGTERM; 1 for every other failure.
   int status() const { return exitStatus; }

   // Whether take() stopped because a file could not be written.
   bool failedToWrite() const { return writeFailed; }

   // Whether runs had to be saved beside the file named, whose name another
   // program took meanwhile (see SaveFile::write).
   bool keptBeside() const { return beside; }

   // Whether take() stopped at runs that may not be compared.
   bool refused() const { return unlike; }

   // The signal (SIGINT or SIGTERM) that stopped take(); 0 when none did.
   int interruption() const { return Interruption::signal(); }

   const std::vector<Readings>& base() const { return sides[0].runs; }
   const std::vector<Readings>& fresh() const { return sides[1].runs; }

   // The arguments of every child after its program.
   std::vector<std::string> arguments() const;

   // The time limit of the next run: --time-limit if given, else 10 times
   // the median of the runs so far, at least a minute; before the first, 600
   // s per million repetitions (at least 600 s).
   double limit() const;

private:
   std::string stopWith(int status, std::string message);

   // The probe of one program; empty when it is a vecsum-report.
   std::string probe(const Side& side);

   static std::string firstLine(const std::string& text);

   std::string takeAll(const OutputFile* chart);

   // Before the first run: each program probed, the files of --save-base
   // and --save-new opened, none of them the chart's. Empty, or the failure.
   std::string prepare(const OutputFile* chart);

   // Run number `turn` (from 0), of `side`: the child run, its readings read,
   // checked and saved. Empty, or the failure.
   std::string takeTurn(Side& side, std::size_t turn, const ReadingsReader& reader);

   // The steps of a turn, each the message that stops the runs or empty:
   // the child run, its output into `output`; its one run read and checked;
   // the run kept, and saved where asked.
   std::string runChild(const Side& side, std::size_t turn, const std::string& which,
                        std::string& output);
   std::string readRun(const Side& side, const std::string& which, const std::string& output,
                       const ReadingsReader& reader, std::vector<Readings>& read);
   std::string keep(Side& side, const std::vector<Readings>& read);

   // "kept: 2 base runs in base.txt, 1 new run (not saved)".
   std::string kept() const;

   static std::string signalName() { return Interruption::name(); }

   Side sides[2];
   int runs;
   long repetitions;
   std::vector<std::string> across;
   double timeLimit;
   bool force;
   Progress progress;
   // The seconds of every run so far, both sides.
   std::vector<double> durations;
   int exitStatus = 0;
   bool writeFailed = false;
   bool unlike = false;
   bool beside = false;
};

} // namespace vecsum
