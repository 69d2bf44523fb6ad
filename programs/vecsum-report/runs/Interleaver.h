#pragma once

#include <algorithm>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "programs/common/Format.h"
#include "programs/common/Interruption.h"
#include "programs/common/OutputFile.h"
#include "programs/vecsum-report/input/Readings.h"
#include "programs/vecsum-report/input/ReadingsReader.h"
#include "programs/vecsum-report/input/RunKeys.h"
#include "programs/vecsum-report/input/SavedReadings.h"
#include "programs/vecsum-report/runs/ChildRun.h"
#include "programs/vecsum-report/runs/Context.h"
#include "programs/vecsum-report/runs/Progress.h"
#include "programs/vecsum-report/runs/SaveFile.h"

namespace vecsum {
namespace {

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
   static std::vector<int> order(int runs) {
      std::vector<int> sides;
      for (int pair = 0; pair < runs; ++pair) {
         const int first = pair % 2;
         sides.push_back(first);
         sides.push_back(1 - first);
      }
      return sides;
   }

   // Takes all runs. Empty when they are all in; otherwise the message of
   // what stopped them, which also says what was kept. `chart`, when given,
   // is a file that no readings may go to.
   std::string take(const OutputFile* chart = nullptr) {
      Interruption::catchSignals();
      return takeAll(chart);
   }

   // The exit status that tells what stopped take(): 0 when nothing did; 2
   // for runs that may not be compared, a refused file or a program that is
   // not a vecsum-report or cannot be started; 128 plus the signal's number
   // after SIGINT or SIGTERM; 1 for every other failure.
   int status() const { return exitStatus; }

   // Whether take() stopped because a file could not be written.
   bool failedToWrite() const { return writeFailed; }

   // Whether take() stopped at runs that may not be compared.
   bool refused() const { return unlike; }

   // The signal (SIGINT or SIGTERM) that stopped take(); 0 when none did.
   int interruption() const { return Interruption::signal(); }

   const std::vector<Readings>& base() const { return sides[0].runs; }
   const std::vector<Readings>& fresh() const { return sides[1].runs; }

   // The arguments of every child after its program.
   std::vector<std::string> arguments() const {
      return {"--run", "1", "--repetitions", std::to_string(repetitions), "--save", "/dev/fd/3"};
   }

   // The time limit of the next run: --time-limit if given, else 10 times
   // the median of the runs so far, at least a minute; before the first, 600
   // s per million repetitions (at least 600 s).
   double limit() const {
      if (timeLimit > 0)
         return timeLimit;
      if (durations.empty())
         return 600 * std::max(1.0, static_cast<double>(repetitions) / 1e6);
      std::vector<double> sorted = durations;
      std::sort(sorted.begin(), sorted.end());
      const std::size_t n = sorted.size();
      const double median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
      return std::max(60.0, 10 * median);
   }

private:
   std::string stopWith(int status, std::string message) {
      exitStatus = status;
      return message;
   }

   // The probe of one program; empty when it is a vecsum-report.
   std::string probe(const Side& side) {
      const std::string which = "the " + std::string(side.name) + " program " + side.program;
      const ChildRun child(side.program, {"--version"}, probeLimit, ChildRun::standardOutput);
      if (child.stopped())
         return stopWith(Interruption::exitStatus(), "interrupted by " +
                                                         std::string(Interruption::name()) +
                                                         " before the first run; no run taken");
      if (child.notStarted())
         return stopWith(2, "cannot run " + which + ": it " + child.error() + "; no run taken");
      const std::string expected = "vecsum-report ";
      if (!child.error().empty() || child.output().compare(0, expected.size(), expected) != 0)
         return stopWith(
             2, which + " is not a vecsum-report and would write no readings: " + side.program +
                    " --version " +
                    (child.timedOut() ? "gave no answer within " + Format::number(probeLimit) + " s"
                     : child.error().empty() ? "printed " + firstLine(child.output())
                                             : child.error()) +
                    "; no run taken");
      return "";
   }

   static std::string firstLine(const std::string& text) {
      if (text.empty())
         return "nothing";
      return Format::excerpt(text.substr(0, text.find('\n')));
   }

   std::string takeAll(const OutputFile* chart) {
      for (const Side& side : sides)
         if (&side == &sides[0] || side.program != sides[0].program)
            if (std::string failure = probe(side); !failure.empty())
               return failure;
      for (Side& side : sides)
         if (!side.save.empty()) {
            std::string message;
            const SaveFile::Status opened =
                SaveFile::open(side.file, side.save, force, side.existing, message);
            if (opened != SaveFile::opened) {
               writeFailed = opened == SaveFile::cannotWrite;
               return stopWith(opened, message + "; no run taken");
            }
            if (!side.existing.empty())
               std::fprintf(stderr, "vecsum-report compare: %s\n", message.c_str());
         }
      const char* const options[] = {"--save-base", "--save-new", "--svg"};
      const OutputFile* const files[] = {sides[0].file ? &*sides[0].file : nullptr,
                                         sides[1].file ? &*sides[1].file : nullptr, chart};
      const std::string paths[] = {sides[0].save, sides[1].save, chart ? chart->path() : ""};
      for (int i = 0; i < 3; ++i)
         for (int j = i + 1; j < 3; ++j)
            if (files[i] && files[j] && files[i]->sameFile(*files[j]))
               return stopWith(2, std::string(options[i]) + " and " + options[j] +
                                      " name one file, " + paths[i] + " and " + paths[j] +
                                      "; no run taken");
      const ReadingsReader reader;
      const std::vector<int> turns = order(runs);
      for (std::size_t turn = 0; turn < turns.size(); ++turn) {
         Side& side = sides[turns[turn]];
         const std::string which = "the " + std::string(side.name) + " program " + side.program +
                                   " (its run " + std::to_string(side.runs.size() + 1) + " of " +
                                   std::to_string(runs) + ")";
         if (Interruption::requested())
            return stopWith(Interruption::exitStatus(), "interrupted by " + signalName() +
                                                            " before " + which + " started; " +
                                                            kept());
         progress.begin(static_cast<int>(turn) + 1, side.name);
         const ChildRun child(side.program, arguments(), limit());
         if (child.stopped() || Interruption::requested())
            return stopWith(Interruption::exitStatus(), "interrupted by " + signalName() +
                                                            " while " + which + " ran; " + kept());
         if (child.notStarted())
            return stopWith(2, "cannot run " + which + ": it " + child.error() + "; " + kept());
         if (!child.error().empty())
            return stopWith(1, which + " " + child.error() + "; " + kept());
         if (child.leftProcesses())
            std::fprintf(stderr,
                         "vecsum-report compare: %s left processes running after its exit; they "
                         "were ended\n",
                         which.c_str());
         durations.push_back(child.duration());
         std::istringstream in(child.output());
         std::vector<Readings> read;
         if (const auto error = reader.read(in, "its readings", read))
            return stopWith(1, which + " wrote readings that cannot be read: " + error->message() +
                                   "; " + kept());
         if (read.size() != 1)
            return stopWith(1, which + " wrote " + std::to_string(read.size()) +
                                   " runs, not one; " + kept());
         if (read.front().repetitions != repetitions)
            return stopWith(1, which + " wrote a run of " +
                                   std::to_string(read.front().repetitions) + " repetitions, not " +
                                   std::to_string(repetitions) + "; " + kept());
         // The parent names the runs of each side; a child built before
         // host and binary were saved is told them here.
         read.front().label = side.label;
         Context::fillIn(read, side.program);
         if (side.file)
            if (const std::string refusal =
                    SaveFile::unlike(side.existing, read.front(), side.save);
                !refusal.empty()) {
               unlike = true;
               return stopWith(2, refusal + "; " + kept() + ", and this run not saved");
            }
         side.runs.push_back(read.front());
         if (side.file) {
            std::ostringstream block;
            SavedReadings::write(block, read);
            if (!side.file->write(block.str())) {
               side.runs.pop_back();
               writeFailed = true;
               return stopWith(1, side.file->failure() + "; " + kept());
            }
         }
         const std::string names[2] = {sides[0].program, sides[1].program};
         const std::vector<std::string> refusals =
             RunKeys::unlike(sides[0].runs, sides[1].runs, names, across);
         if (!refusals.empty()) {
            unlike = true;
            return stopWith(2, refusals.front() + "; " + kept());
         }
      }
      for (Side& side : sides)
         if (side.file && !side.file->close()) {
            writeFailed = true;
            return stopWith(1, side.file->failure() + "; " + kept());
         }
      return "";
   }

   // "kept: 2 base runs in base.txt, 1 new run (not saved)".
   std::string kept() const {
      std::string text = "kept:";
      for (const Side& side : sides) {
         const std::size_t n = side.runs.size();
         text += std::string(&side == &sides[0] ? " " : ", ") + std::to_string(n) + " " +
                 side.name + (n == 1 ? " run" : " runs");
         if (n > 0)
            text += side.save.empty() ? " (not saved: no --save-" + std::string(side.name) + ")"
                                      : " in " + side.save;
      }
      return text;
   }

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
};

} // namespace
} // namespace vecsum
