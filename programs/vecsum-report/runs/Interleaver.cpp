/*
 * Runs two programs in turn as child processes and collects the readings of each, so that both
 * sides meet the same conditions. takeAll() first has prepare() check the programs and open the
 * destinations; each turn then goes through runChild(), readRun() and keep(), after which the two
 * sides are compared. A step returns an empty string on success, or the message that ends the
 * whole series, with the exit status set by stopWith(). Runs kept before a failure stay in their
 * sides, and kept() tells of them.
 */
#include "programs/vecsum-report/runs/Interleaver.h"
#include "programs/vecsum-report/system/Destinations.h"

namespace vecsum {

std::vector<int> Interleaver::order(int runs) {
   std::vector<int> sides;
   // Each pair holds one run of each side, and every other pair is turned round: three pairs give
   // 0 1, 1 0, 0 1. Over an even number of pairs each side goes first equally often, so a steady
   // drift favours neither.
   for (int pair = 0; pair < runs; ++pair) {
      const int first = pair % 2;
      sides.push_back(first);
      sides.push_back(1 - first);
   }
   return sides;
}

std::string Interleaver::take(const OutputFile* chart) {
   // Has to come before the first child starts, as the later steps ask Interruption whether a
   // signal came.
   Interruption::catchSignals();
   return takeAll(chart);
}

std::vector<std::string> Interleaver::arguments() const {
   // The child saves its run to descriptor 3, apart from what it prints. readRun() holds it to
   // these numbers: one run of this many repetitions.
   return {"--run", "1", "--repetitions", std::to_string(repetitions), "--save", "/dev/fd/3"};
}

double Interleaver::limit() const {
   if (timeLimit > 0)
      return timeLimit;
   // With no finished run to go by, the limit is 600 s and grows with the repetitions above a
   // million: 5000000 give 3000 s.
   if (durations.empty())
      return 600 * std::max(1.0, static_cast<double>(repetitions) / 1e6);
   std::vector<double> sorted = durations;
   std::sort(sorted.begin(), sorted.end());
   const std::size_t n = sorted.size();
   // The durations of both sides are pooled, and one slow run hardly moves a median. For 4, 5 and
   // 30 s it is 5, and 10 * 5 = 50 is raised to 60; for 20 and 22 s it is 21, which allows 210.
   const double median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
   return std::max(60.0, 10 * median);
}

std::string Interleaver::stopWith(int status, std::string message) {
   exitStatus = status;
   return message;
}

std::string Interleaver::probe(const Side& side) {
   const std::string which = "the " + std::string(side.name) + " program " + side.program;
   const ChildRun child(side.program, {"--version"}, probeLimit, ChildRun::standardOutput);
   // Interruption is tested first, so that it ends with the exit status of the signal and is not
   // reported as a fault of the program.
   if (child.stopped())
      return stopWith(Interruption::exitStatus(), "interrupted by " +
                                                      std::string(Interruption::name()) +
                                                      " before the first run; no run taken");
   if (child.notStarted())
      return stopWith(2, "cannot run " + which + ": it " + child.error() + "; no run taken");
   const std::string expected = "vecsum-report ";
   // Output shorter than the prefix compares unequal too, so a program that prints nothing is
   // refused like one that prints another name.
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

std::string Interleaver::firstLine(const std::string& text) {
   if (text.empty())
      return "nothing";
   return Format::excerpt(text.substr(0, text.find('\n')));
}

std::string Interleaver::takeAll(const OutputFile* chart) {
   if (std::string failure = prepare(chart); !failure.empty())
      return failure;
   const ReadingsReader reader;
   const std::vector<int> turns = order(runs);
   for (std::size_t turn = 0; turn < turns.size(); ++turn)
      if (std::string failure = takeTurn(sides[turns[turn]], turn, reader); !failure.empty())
         return failure;
   // A write error may show only at the close, so the series has not succeeded until both files
   // are closed.
   for (Side& side : sides)
      if (side.file && !side.file->close()) {
         writeFailed = true;
         return stopWith(1, side.file->failure() + "; " + kept());
      }
   return "";
}

std::string Interleaver::prepare(const OutputFile* chart) {
   for (const Side& side : sides)
      if (&side == &sides[0] || side.program != sides[0].program)
         if (std::string failure = probe(side); !failure.empty())
            return failure;
   // The notices that runs are appended, once every destination is accepted.
   std::vector<std::string> appending;
   for (Side& side : sides)
      if (!side.save.empty()) {
         std::string message;
         const SaveFile::Status opened =
             SaveFile::open(side.file, side.save, force, side.existing, message);
         if (opened != SaveFile::opened) {
            writeFailed = opened == SaveFile::cannotWrite;
            // The status from SaveFile::open serves as the exit status as well.
            return stopWith(opened, message + "; no run taken");
         }
         if (!side.existing.empty())
            appending.push_back(message);
      }
   const char* const options[] = {"--save-base", "--save-new", "--svg"};
   // These pointers are valid only after the loop above has opened the files. A destination that
   // was not asked for is null and drops out of the checks.
   const OutputFile* const files[] = {sides[0].file ? &*sides[0].file : nullptr,
                                      sides[1].file ? &*sides[1].file : nullptr, chart};
   const std::string paths[] = {sides[0].save, sides[1].save, chart ? chart->path() : ""};
   for (int i = 0; i < 3; ++i)
      for (int j = i + 1; j < 3; ++j)
         if (files[i] && files[j] && files[i]->regular() && files[i]->sameFile(*files[j]))
            return stopWith(2, std::string(options[i]) + " and " + options[j] + " name one file, " +
                                   paths[i] + " and " + paths[j] + "; no run taken");
   Destinations destinations;
   for (int i = 0; i < 3; ++i)
      if (files[i])
         destinations.output(options[i], *files[i]);
   destinations.standardOutput();
   if (const std::string collision = destinations.collision(); !collision.empty())
      return stopWith(2, collision + "; no run taken");
   for (const std::string& notice : appending)
      std::fprintf(stderr, "vecsum-report compare: %s\n", notice.c_str());
   return "";
}

std::string Interleaver::takeTurn(Side& side, std::size_t turn, const ReadingsReader& reader) {
   const std::string which = "the " + std::string(side.name) + " program " + side.program +
                             " (its run " + std::to_string(side.runs.size() + 1) + " of " +
                             std::to_string(runs) + ")";
   std::string output;
   if (std::string stop = runChild(side, turn, which, output); !stop.empty())
      return stop;
   std::vector<Readings> read;
   if (std::string stop = readRun(side, which, output, reader, read); !stop.empty())
      return stop;
   if (std::string stop = keep(side, read); !stop.empty())
      return stop;
   const std::string names[2] = {sides[0].program, sides[1].program};
   // The run has been kept by now, so one that makes the sides unlike is still counted, and saved
   // where its side has a file.
   const std::vector<std::string> refusals =
       RunKeys::unlike(sides[0].runs, sides[1].runs, names, across);
   if (!refusals.empty()) {
      unlike = true;
      return stopWith(2, refusals.front() + "; " + kept());
   }
   return "";
}

std::string Interleaver::runChild(const Side& side, std::size_t turn, const std::string& which,
                                  std::string& output) {
   // A signal may arrive between two runs; asking here keeps another child from being started.
   if (Interruption::requested())
      return stopWith(Interruption::exitStatus(), "interrupted by " + signalName() + " before " +
                                                      which + " started; " + kept());
   progress.begin(static_cast<int>(turn) + 1, side.name);
   const ChildRun child(side.program, arguments(), limit());
   // A signal noted by this process discards the run even if the child finished it.
   if (child.stopped() || Interruption::requested())
      return stopWith(Interruption::exitStatus(),
                      "interrupted by " + signalName() + " while " + which + " ran; " + kept());
   if (child.notStarted())
      return stopWith(2, "cannot run " + which + ": it " + child.error() + "; " + kept());
   if (!child.error().empty())
      return stopWith(1, which + " " + child.error() + "; " + kept());
   if (child.leftProcesses())
      std::fprintf(stderr,
                   "vecsum-report compare: %s left processes running after its exit; they "
                   "were ended: %s\n",
                   which.c_str(), child.leftNames().c_str());
   // Added after limit() was asked, so a run is timed against the earlier ones only.
   durations.push_back(child.duration());
   output = child.output();
   return "";
}

std::string Interleaver::readRun(const Side& side, const std::string& which,
                                 const std::string& output, const ReadingsReader& reader,
                                 std::vector<Readings>& read) {
   std::istringstream in(output);
   if (const auto error = reader.read(in, "its readings", read))
      return stopWith(1, which + " wrote readings that cannot be read: " + error->message() + "; " +
                             kept());
   // The uses of read.front() from here on, in keep() too, rely on there being exactly one run.
   if (read.size() != 1)
      return stopWith(1, which + " wrote " + std::to_string(read.size()) + " runs, not one; " +
                             kept());
   if (read.front().repetitions != repetitions)
      return stopWith(1, which + " wrote a run of " + std::to_string(read.front().repetitions) +
                             " repetitions, not " + std::to_string(repetitions) + "; " + kept());
   // The parent names the runs of each side; a child built before
   // host and binary were saved is told them here.
   read.front().label = side.label;
   Context::fillIn(read, side.program);
   return "";
}

std::string Interleaver::keep(Side& side, const std::vector<Readings>& read) {
   // Checked before the run is added, so one that does not fit the runs already in the file is
   // neither counted nor written.
   if (side.file)
      if (const std::string refusal = SaveFile::unlike(side.existing, read.front(), side.save);
          !refusal.empty()) {
         unlike = true;
         return stopWith(2, refusal + "; " + kept() + ", and this run not saved");
      }
   side.runs.push_back(read.front());
   if (!side.file)
      return "";
   std::ostringstream block;
   SavedReadings::write(block, read);
   std::string notice;
   if (!SaveFile::write(side.file, side.save, block.str(), read.front(), notice, beside)) {
      // The run was added before the write; taking it off again keeps kept() from counting a run
      // that was not saved.
      side.runs.pop_back();
      writeFailed = true;
      return stopWith(1, side.file->failure() + "; " + kept());
   }
   if (!notice.empty()) {
      std::fprintf(stderr, "vecsum-report compare: %s\n", notice.c_str());
      // The path is taken afresh from the file, so that later messages name the one now in use.
      side.save = side.file->path();
   }
   return "";
}

std::string Interleaver::kept() const {
   std::string text = "kept:";
   for (const Side& side : sides) {
      const std::size_t n = side.runs.size();
      text += std::string(&side == &sides[0] ? " " : ", ") + std::to_string(n) + " " + side.name +
              (n == 1 ? " run" : " runs");
      // Two runs and one give "kept: 2 base runs in a.txt, 1 new run (not saved: no --save-new)".
      // A side without runs shows its count alone, as there is no place to name.
      if (n > 0)
         text += side.save.empty() ? " (not saved: no --save-" + std::string(side.name) + ")"
                                   : " in " + side.save;
   }
   return text;
}

} // namespace vecsum
