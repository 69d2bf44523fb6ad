#pragma once

#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "programs/common/OutputFile.h"
#include "programs/vecsum-report/input/Readings.h"
#include "programs/vecsum-report/input/ReadingsReader.h"
#include "programs/vecsum-report/input/RunKeys.h"
#include "programs/vecsum-report/input/SavedReadings.h"
#include "programs/vecsum-report/runs/ChildRun.h"
#include "programs/vecsum-report/runs/Context.h"

namespace vecsum {
namespace {

// Runs of two builds of vecsum-report taken in turn, one run at a time, in
// the order A B B A A B B A ...: whatever drifts on the machine (the clock,
// other load, the temperature) falls on both sides alike. Every run is a
// child `PROGRAM --run 1 --repetitions R --save /dev/fd/3` whose saved
// readings come back through a pipe and are checked like any input; each is
// appended to its side's file (if any) as soon as it is in. The files are
// opened before the first child starts. Runs that may not be compared (see
// RunKeys::unlike) stop everything as soon as they are in, with those taken
// kept. The first child that fails stops
// everything, the runs taken so far kept; so does SIGINT or SIGTERM, which
// also stops the child that runs.
class Interleaver {
public:
   struct Side {
      const char* name; // "base" or "new"
      std::string program;
      std::string save; // empty: not saved
      std::vector<Readings> runs;
      std::optional<OutputFile> file; // open while the runs are taken
      std::string label;              // given to every run; empty: none
   };

   // `labels`: the label of the base runs and of the new runs (empty: none).
   Interleaver(const std::string& baseProgram, const std::string& newProgram, int runs,
               long repetitions, const std::string& saveBase, const std::string& saveNew,
               std::vector<std::string> across = {}, const std::vector<std::string>& labels = {})
       : sides{{"base", baseProgram, saveBase, {}, {}, {}},
               {"new", newProgram, saveNew, {}, {}, {}}}
       , runs(runs)
       , repetitions(repetitions)
       , across(std::move(across)) {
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
   // what stopped them, which also says what was kept.
   std::string take() {
      interrupted = 0;
      struct sigaction handler {
      }, oldInt{}, oldTerm{};
      handler.sa_handler = [](int signal) { interrupted = signal; };
      sigemptyset(&handler.sa_mask);
      sigaction(SIGINT, &handler, &oldInt);
      sigaction(SIGTERM, &handler, &oldTerm);
      std::string message = takeAll();
      sigaction(SIGINT, &oldInt, nullptr);
      sigaction(SIGTERM, &oldTerm, nullptr);
      return message;
   }

   // Whether take() stopped because a file could not be written.
   bool failedToWrite() const { return writeFailed; }

   // Whether take() stopped at runs that may not be compared.
   bool refused() const { return unlike; }

   // The signal (SIGINT or SIGTERM) that stopped take(); 0 when none did.
   int interruption() const { return interrupted; }

   const std::vector<Readings>& base() const { return sides[0].runs; }
   const std::vector<Readings>& fresh() const { return sides[1].runs; }

   // The arguments of every child after its program.
   std::vector<std::string> arguments() const {
      return {"--run", "1", "--repetitions", std::to_string(repetitions), "--save", "/dev/fd/3"};
   }

private:
   std::string takeAll() {
      for (Side& side : sides)
         if (!side.save.empty()) {
            side.file.emplace(side.save);
            if (!side.file->good()) {
               writeFailed = true;
               return side.file->failure() + "; no run taken";
            }
         }
      const ReadingsReader reader;
      const std::vector<int> turns = order(runs);
      for (std::size_t turn = 0; turn < turns.size(); ++turn) {
         Side& side = sides[turns[turn]];
         const std::string which = "the " + std::string(side.name) + " program " + side.program +
                                   " (its run " + std::to_string(side.runs.size() + 1) + " of " +
                                   std::to_string(runs) + ")";
         if (interrupted)
            return "interrupted by " + signalName() + " before " + which + " started; " + kept();
         showProgress(turn, turns.size(), side.name);
         const ChildRun child(side.program, arguments(), interrupted);
         if (interrupted)
            return "interrupted by " + signalName() + " while " + which + " ran; " + kept();
         if (!child.error().empty())
            return which + " " + child.error() + "; " + kept();
         std::istringstream in(child.output());
         std::vector<Readings> read;
         if (const auto error = reader.read(in, "its readings", read))
            return which + " wrote readings that cannot be read: " + error->message() + "; " +
                   kept();
         if (read.size() != 1)
            return which + " wrote " + std::to_string(read.size()) + " runs, not one; " + kept();
         if (read.front().repetitions != repetitions)
            return which + " wrote a run of " + std::to_string(read.front().repetitions) +
                   " repetitions, not " + std::to_string(repetitions) + "; " + kept();
         // The parent names the runs of each side; a child built before
         // host and binary were saved is told them here.
         read.front().label = side.label;
         Context::fillIn(read, side.program);
         side.runs.push_back(read.front());
         if (side.file) {
            std::ostringstream block;
            SavedReadings::write(block, read);
            if (!side.file->write(block.str())) {
               side.runs.pop_back();
               writeFailed = true;
               return side.file->failure() + "; " + kept();
            }
         }
         const std::string names[2] = {sides[0].program, sides[1].program};
         const std::vector<std::string> refusals =
             RunKeys::unlike(sides[0].runs, sides[1].runs, names, across);
         if (!refusals.empty()) {
            unlike = true;
            return refusals.front() + "; " + kept();
         }
      }
      for (Side& side : sides)
         if (side.file && !side.file->close()) {
            writeFailed = true;
            return side.file->failure() + "; " + kept();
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

   void showProgress(std::size_t turn, std::size_t turns, const char* side) {
      if (isatty(STDERR_FILENO) != 1)
         return;
      const double elapsed =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      std::string line = "run " + std::to_string(turn + 1) + " of " + std::to_string(turns) + " (" +
                         side + "), " + clock(elapsed) + " elapsed";
      if (turn > 0)
         line += ", about " + clock(elapsed / turn * (turns - turn)) + " left";
      // A line of its own: the child's own progress line, on the same
      // terminal, rewrites and clears the line it is on.
      std::fprintf(stderr, "%s\n", line.c_str());
      std::fflush(stderr);
   }

   static std::string signalName() { return interrupted == SIGTERM ? "SIGTERM" : "SIGINT"; }

   static std::string clock(double seconds) {
      const long whole = static_cast<long>(seconds + 0.5);
      char text[32];
      std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
      return text;
   }

   static inline volatile std::sig_atomic_t interrupted = 0;

   Side sides[2];
   int runs;
   long repetitions;
   std::vector<std::string> across;
   bool writeFailed = false;
   bool unlike = false;
   std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

} // namespace
} // namespace vecsum
