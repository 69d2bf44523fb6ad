// vecsum-report compare --run: two programs run in turn as children, each
// writing one run's readings to a pipe; small shell scripts stand in for the
// two builds, log how they were started and fail on purpose.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "programs/vecsum-report/input/ReadingsReader.h"
#include "programs/vecsum-report/input/SavedReadings.h"
#include "programs/vecsum-report/runs/Interleaver.h"
#include "tests/programs/vecsum-report/Draws.h"
#include "tests/programs/vecsum-report/Samples.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ScratchDirectory.h"

namespace {

using namespace vecsum;
using Command = std::vector<std::string>;

// A script `name` in `scratch` that answers --version as vecsum-report does,
// and otherwise logs "name ARGUMENTS" to calls.log, counts its calls in
// name.count, and then runs `body` (with $n its call number, from 1). By
// default it writes the run in name-run.txt to fd 3.
std::string script(const ScratchDirectory& scratch, const std::string& name,
                   const std::string& body = "cat NAME-run.txt >&3") {
   std::string text = "#!/bin/sh\n"
                      "[ \"$1\" = --version ] && { echo 'vecsum-report 0.1.0'; exit 0; }\n"
                      "echo \"NAME $*\" >> calls.log\n"
                      "n=$(( $(cat NAME.count 2>/dev/null || echo 0) + 1 ))\n"
                      "echo $n > NAME.count\n" +
                      body + "\n";
   for (std::string::size_type at = text.find("NAME"); at != std::string::npos;
        at = text.find("NAME", at))
      text.replace(at, 4, name);
   const std::string path = scratch.write(name, text);
   chmod(path.c_str(), 0755);
   return "./" + name;
}

// One saved run of 7 repetitions for each side.
void fixtures(const ScratchDirectory& scratch, long repetitions = 7) {
   Draws draws(31);
   for (const char* name : {"base", "new", "bad", "dies", "killed", "silent", "junk", "flood"}) {
      std::ostringstream out;
      SavedReadings::write(out, draws.runs(1, 0.01, -1, -1, -1, 1, false, repetitions));
      scratch.write(std::string(name) + "-run.txt", out.str());
   }
   // Runs of their own for the calls of base and new, as real runs are:
   // one run given twice is refused when read.
   for (const char* name : {"base", "new"})
      for (int call = 1; call <= 4; ++call) {
         std::ostringstream out;
         SavedReadings::write(out, draws.runs(1, 0.01, -1, -1, -1, 1, false, repetitions));
         scratch.write(std::string(name) + "-run-" + std::to_string(call) + ".txt", out.str());
      }
}

std::size_t runsIn(const ScratchDirectory& scratch, const std::string& file) {
   return Samples::readBack(scratch.read(file)).size();
}

TEST(VecsumInterleave, TheOrderIsABBAAndSoOn) {
   EXPECT_EQ(Interleaver::order(1), (std::vector<int>{0, 1}));
   EXPECT_EQ(Interleaver::order(4), (std::vector<int>{0, 1, 1, 0, 0, 1, 1, 0}));
   EXPECT_EQ(Interleaver::order(3), (std::vector<int>{0, 1, 1, 0, 0, 1}));
}

TEST(VecsumInterleave, ChildrenRunOneAtATimeInTurnAndTheirRunsAreSaved) {
   ScratchDirectory scratch;
   fixtures(scratch);
   const std::string base = script(scratch, "base", "cat base-run-$n.txt >&3"),
                     fresh = script(scratch, "new", "cat new-run-$n.txt >&3");
   const ProgramRun run({VECSUM_REPORT, "compare", "--run", "4", "--repetitions", "7", "--base",
                         base, "--new", fresh, "--save-base", "b.txt", "--save-new", "n.txt"},
                        "", scratch.path());
   ASSERT_EQ(run.status, 0) << run.err;
   EXPECT_EQ(Samples::withoutWarnings(run.err), "");
   const std::string arguments = " --run 1 --repetitions 7 --save /dev/fd/3";
   std::vector<std::string> expected;
   for (const char* side : {"base", "new", "new", "base", "base", "new", "new", "base"})
      expected.push_back(side + arguments);
   EXPECT_EQ(Samples::lines(scratch.read("calls.log")), expected);
   EXPECT_EQ(runsIn(scratch, "b.txt"), 4u);
   EXPECT_EQ(runsIn(scratch, "n.txt"), 4u);
   EXPECT_NE(run.out.find("# base_runs: 4\n"), std::string::npos) << run.out;
   EXPECT_NE(run.out.find("# new_runs: 4\n"), std::string::npos);
   EXPECT_NE(run.out.find("# base: ./base\n"), std::string::npos);
   EXPECT_NE(run.out.find("# order: interleaved"), std::string::npos);
   EXPECT_NE(run.out.find("# pinned: "), std::string::npos);
   EXPECT_NE(run.out.find("\nall\tgeometric mean\tall\t4\t4\t"), std::string::npos);

   // The saved runs compare to the very same table.
   const ProgramRun again({VECSUM_REPORT, "compare", "b.txt", "n.txt"}, "", scratch.path());
   ASSERT_EQ(again.status, 0) << again.err;
   const auto table = [](const std::string& out) { return out.substr(out.find("\nvectors\t")); };
   EXPECT_EQ(table(again.out), table(run.out));
}

// A program that does not claim names makes the --save-base file while the
// first base run is taken (here the child itself): the runs are written
// after what it holds where they may be, else kept beside it, never lost.
TEST(VecsumInterleave, AFileMadeMeanwhileUnderTheNameLosesNoRun) {
   struct Case {
      const char* what;
      const char* made; // a shell command that makes b.txt
      int status;
      const char* notice;
      std::size_t runs;   // in b.txt at the end
      std::size_t beside; // in b.txt.1
   };
   const Case cases[] = {
       {"an empty file", ": > b.txt", 0,
        "another program made b.txt meanwhile; these runs are written to it", 4, 0},
       {"runs alike", "cp alike.txt b.txt", 0,
        "another program made b.txt meanwhile; these runs go after the 4 runs it holds", 8, 0},
       {"something else", "echo notes > b.txt", 1,
        "another program made b.txt meanwhile, holding something else; these runs are kept in "
        "b.txt.1",
        0, 4},
   };
   for (const Case& c : cases) {
      ScratchDirectory scratch;
      fixtures(scratch);
      const std::string fresh = script(scratch, "new", "cat new-run-$n.txt >&3");
      // Its first run makes b.txt as make.sh says, once there is one.
      const std::string base = script(
          scratch, "base", "[ $n = 1 ] && [ -f make.sh ] && sh make.sh\ncat base-run-$n.txt >&3");
      // Base runs alike to those to come: the same program's, saved before.
      const ProgramRun before({VECSUM_REPORT, "compare", "--run", "4", "--repetitions", "7",
                               "--base", base, "--new", fresh, "--save-base", "alike.txt"},
                              "", scratch.path());
      ASSERT_EQ(before.status, 0) << before.err;
      unlink(scratch.path("base.count").c_str());
      unlink(scratch.path("new.count").c_str());
      scratch.write("make.sh", std::string(c.made) + "\n");
      const ProgramRun run({VECSUM_REPORT, "compare", "--run", "4", "--repetitions", "7", "--base",
                            base, "--new", fresh, "--save-base", "b.txt"},
                           "", scratch.path());
      EXPECT_EQ(run.status, c.status) << c.what << run.err;
      EXPECT_EQ(Samples::withoutWarnings(run.err),
                std::string("vecsum-report compare: ") + c.notice + "\n")
          << c.what;
      EXPECT_NE(run.out.find("# base_runs: 4\n"), std::string::npos) << c.what;
      if (c.runs > 0) {
         EXPECT_EQ(runsIn(scratch, "b.txt"), c.runs) << c.what;
      } else {
         EXPECT_EQ(scratch.read("b.txt"), "notes\n");
      }
      if (c.beside > 0) {
         EXPECT_EQ(runsIn(scratch, "b.txt.1"), c.beside) << c.what;
      }
   }
}

TEST(VecsumInterleave, AChildThatFailsStopsTheRunsAndKeepsThoseTaken) {
   struct Case {
      const char* name;
      const char* body; // of the new side's script
      const char* message;
   };
   // Turns: base 1, new 1, new 2 (fails): one run of each side is kept.
   const Case cases[] = {
       {"dies", "[ $n -eq 2 ] && exit 1\ncat dies-run.txt >&3",
        "the new program ./dies (its run 2 of 4) exited with status 1"},
       {"killed", "[ $n -eq 2 ] && kill -9 $$\ncat killed-run.txt >&3",
        "the new program ./killed (its run 2 of 4) was killed by signal 9 (Killed)"},
       {"junk", "[ $n -eq 2 ] && { echo 'not readings' >&3; exit 0; }\ncat junk-run.txt >&3",
        "the new program ./junk (its run 2 of 4) wrote readings that cannot be read: its "
        "readings:1: expected \"CPU cycles\" (the start of a report) or \"vecsum-report readings "
        "1\" (the start of saved readings), found \"not readings\""},
       {"silent", "[ $n -eq 2 ] && exit 0\ncat silent-run.txt >&3",
        "the new program ./silent (its run 2 of 4) wrote readings that cannot be read: its "
        "readings:1: expected \"CPU cycles\" (the start of a report) or \"vecsum-report readings "
        "1\" (the start of saved readings), found end of input"},
       {"bad", "[ $n -eq 2 ] && { cat bad-run.txt bad-run.txt >&3; exit 0; }\ncat bad-run.txt >&3",
        "the new program ./bad (its run 2 of 4) wrote 2 runs, not one"},
       {"flood", "[ $n -eq 2 ] && exec yes >&3\ncat flood-run.txt >&3",
        "the new program ./flood (its run 2 of 4) wrote more than 1048576 bytes of readings, far "
        "more than one run"},
   };
   for (const Case& c : cases) {
      ScratchDirectory scratch;
      fixtures(scratch);
      const std::string base = script(scratch, "base"), fresh = script(scratch, c.name, c.body);
      const ProgramRun run({VECSUM_REPORT, "compare", "--run", "4", "--repetitions", "7", "--base",
                            base, "--new", fresh, "--save-base", "b.txt", "--save-new", "n.txt"},
                           "", scratch.path());
      EXPECT_EQ(run.status, 1) << c.name;
      EXPECT_EQ(run.out, "") << c.name;
      EXPECT_EQ(Samples::withoutWarnings(run.err),
                std::string("vecsum-report compare: ") + c.message +
                    "; kept: 1 base run in b.txt, 1 new run in n.txt\n")
          << c.name;
      EXPECT_EQ(Samples::lines(scratch.read("calls.log")).size(), 3u) << c.name;
      EXPECT_EQ(runsIn(scratch, "b.txt"), 1u) << c.name;
      EXPECT_EQ(runsIn(scratch, "n.txt"), 1u) << c.name;
   }
}

TEST(VecsumInterleave, FailuresOfTheFirstChildAndOfOtherRepetitions) {
   ScratchDirectory scratch;
   fixtures(scratch, 100);
   const std::string base = script(scratch, "base"), fresh = script(scratch, "new");
   // Readings of 100 repetitions where 7 were asked for.
   const ProgramRun wrong({VECSUM_REPORT, "compare", "--run", "4", "--repetitions", "7", "--base",
                           base, "--new", fresh},
                          "", scratch.path());
   EXPECT_EQ(wrong.status, 1);
   EXPECT_EQ(Samples::withoutWarnings(wrong.err),
             "vecsum-report compare: the base program ./base (its run 1 of 4) wrote a "
             "run of 100 repetitions, not 7; kept: 0 base runs, 0 new runs\n");
   // A program that cannot be started: refused before anything runs.
   const ProgramRun missing({VECSUM_REPORT, "compare", "--run", "4", "--base", "./nothing", "--new",
                             fresh, "--save-new", "n.txt"},
                            "", scratch.path());
   EXPECT_EQ(missing.status, 2);
   EXPECT_EQ(Samples::withoutWarnings(missing.err),
             "vecsum-report compare: cannot run the base program ./nothing: it "
             "cannot be started: No such file or directory; no run taken\n");
   EXPECT_FALSE(std::ifstream(scratch.path("n.txt")).good());
   // Runs kept without a file to keep them in are said to be lost.
   fixtures(scratch);
   const std::string dies = script(scratch, "dies", "[ $n -eq 2 ] && exit 1\ncat dies-run.txt >&3");
   const ProgramRun unsaved({VECSUM_REPORT, "compare", "--run", "4", "--repetitions", "7", "--base",
                             dies, "--new", fresh, "--save-new", "n.txt"},
                            "", scratch.path());
   EXPECT_EQ(unsaved.status, 1);
   EXPECT_EQ(Samples::withoutWarnings(unsaved.err),
             "vecsum-report compare: the base program ./dies (its run 2 of 4) exited "
             "with status 1; kept: 1 base run (not saved: no --save-base), 2 new "
             "runs in n.txt\n");
}

TEST(VecsumInterleave, EveryDestinationIsOpenedBeforeTheFirstChild) {
   const struct {
      const char* option;
      const char* message;
   } cases[] = {
       {"--save-base", "cannot write nodir/x: No such file or directory; no run taken"},
       {"--save-new", "cannot write nodir/x: No such file or directory; no run taken"},
       {"--svg", "cannot write nodir/x: No such file or directory"},
   };
   for (const auto& c : cases) {
      ScratchDirectory scratch;
      fixtures(scratch);
      scratch.write("old.txt", "readings of yesterday\n");
      const std::string base = script(scratch, "base"), fresh = script(scratch, "new");
      // The other side, or the base, saved over a file that is there.
      const char* other = std::string(c.option) == "--save-base" ? "--save-new" : "--save-base";
      const ProgramRun run({VECSUM_REPORT, "compare", "--run", "4", "--repetitions", "7", "--base",
                            base, "--new", fresh, "--force", other, "old.txt", c.option, "nodir/x"},
                           "", scratch.path());
      EXPECT_EQ(run.status, 1) << c.option;
      EXPECT_EQ(run.out, "") << c.option;
      EXPECT_EQ(Samples::withoutWarnings(run.err),
                std::string("vecsum-report compare: ") + c.message + "\n");
      // No child was started, and a file that was there keeps what it held.
      EXPECT_FALSE(std::ifstream(scratch.path("calls.log")).good()) << c.option;
      EXPECT_EQ(scratch.read("old.txt"), "readings of yesterday\n") << c.option;
   }
}

TEST(VecsumInterleave, AFailedChartLeavesTheComparison) {
   ScratchDirectory scratch;
   fixtures(scratch);
   const std::string base = script(scratch, "base"), fresh = script(scratch, "new");
   const Command runs = {"--run", "4", "--repetitions", "7", "--base", base, "--new", fresh};
   for (const Command& inputs : {Command{"base-run.txt", "new-run.txt"}, runs}) {
      Command command = {VECSUM_REPORT, "compare", "--svg", "/dev/full"};
      command.insert(command.end(), inputs.begin(), inputs.end());
      const ProgramRun run(command, "", scratch.path());
      EXPECT_EQ(run.status, 1) << inputs.front();
      EXPECT_EQ(Samples::withoutWarnings(run.err),
                "vecsum-report compare: cannot write /dev/full: No space left on device\n");
      const std::string runs = inputs.front() == "base-run.txt" ? "1" : "4";
      EXPECT_NE(run.out.find("\nall\tgeometric mean\tall\t" + runs + "\t" + runs + "\t"),
                std::string::npos)
          << inputs.front() << run.out;
   }
}

TEST(VecsumInterleave, AnInterruptionStopsTheChildAndKeepsTheRunsTaken) {
   // The new side's first run waits half a minute unless it is stopped,
   // and notes that it was. It says it is ready only once the sleep it
   // stops has started. The sleep, in the child's group, may have ended
   // already.
   const std::string body = "trap 'kill $! 2>/dev/null; echo stopped > stopped.log; exit 143' "
                            "TERM\n"
                            "sleep 30 3>&- &\n"
                            "touch ready\n"
                            "wait\n";
   for (const int signal : {SIGINT, SIGTERM}) {
      ScratchDirectory scratch;
      fixtures(scratch);
      const std::string base = script(scratch, "base"), fresh = script(scratch, "new", body);
      const std::string name = signal == SIGINT ? "SIGINT" : "SIGTERM";
      bool started = false;
      const ProgramRun run({VECSUM_REPORT, "compare", "--run", "4", "--repetitions", "7", "--base",
                            base, "--new", fresh, "--save-base", "b.txt", "--save-new", "n.txt"},
                           "", scratch.path(), [&](pid_t child) {
                              started = waitFor(
                                  [&] { return std::ifstream(scratch.path("ready")).good(); });
                              kill(child, signal);
                           });
      ASSERT_TRUE(started) << name;
      EXPECT_EQ(run.status, 128 + signal) << name << run.err;
      EXPECT_EQ(run.out, "") << name;
      EXPECT_EQ(Samples::withoutWarnings(run.err),
                "vecsum-report compare: interrupted by " + name +
                    " while the new program ./new (its run 1 of 4) ran; kept: 1 base "
                    "run in b.txt, 0 new runs\n");
      EXPECT_EQ(scratch.read("stopped.log"), "stopped\n") << name;
      EXPECT_EQ(runsIn(scratch, "b.txt"), 1u) << name;
      // The file made for the new runs, none of which finished, is gone.
      EXPECT_FALSE(std::ifstream(scratch.path("n.txt")).good()) << name;
   }
}

TEST(VecsumInterleave, UnlikeBuildsAreRefusedAfterTheirFirstRuns) {
   ScratchDirectory scratch;
   fixtures(scratch);
   // The new build's readings name another compiler.
   const std::string body = "sed 's/^compiler\t.*/compiler\tOther 2.0/' new-run.txt >&3";
   const std::string base = script(scratch, "base"), fresh = script(scratch, "new", body);
   const Command command = {VECSUM_REPORT, "compare", "--run", "4",   "--repetitions", "7",
                            "--base",      base,      "--new", fresh, "--save-new",    "n.txt"};
   const ProgramRun refused(command, "", scratch.path());
   EXPECT_EQ(refused.status, 2);
   EXPECT_EQ(refused.out, "");
   EXPECT_EQ(Samples::withoutWarnings(refused.err),
             "vecsum-report compare: BASE and NEW differ in compiler: BASE \"" +
                 Samples::readBack(scratch.read("base-run.txt")).front().compiler +
                 "\", NEW \"Other 2.0\"; compare across it with --across compiler; "
                 "kept: 1 base run (not saved: no --save-base), 1 new run in n.txt\n");
   EXPECT_EQ(Samples::lines(scratch.read("calls.log")).size(), 2u);
   EXPECT_EQ(runsIn(scratch, "n.txt"), 1u);

   Command across = command;
   across.insert(across.begin() + 2, {"--across", "compiler"});
   const ProgramRun compared(across, "", scratch.path());
   EXPECT_EQ(compared.status, 0) << compared.err;
   EXPECT_NE(compared.out.find("# new_compiler: Other 2.0\n"), std::string::npos) << compared.out;
}

TEST(VecsumInterleave, RealBuildsAsChildren) {
   // vecsum-report itself on both sides, with very short runs: what the pipe
   // brings back is a whole run of saved readings.
   ScratchDirectory scratch;
   const ProgramRun run({VECSUM_REPORT, "compare", "--run", "4", "--repetitions", "20", "--base",
                         VECSUM_REPORT, "--new", VECSUM_REPORT, "--save-base", "b.txt"},
                        "", scratch.path());
   ASSERT_EQ(run.status, 0) << run.err;
   EXPECT_EQ(Samples::withoutWarnings(run.err), "");
   EXPECT_NE(run.out.find("# repetitions: 20\n"), std::string::npos) << run.out;
   EXPECT_NE(run.out.find("# across: none\n"), std::string::npos);
   EXPECT_NE(run.out.find("\nall\tgeometric mean\tall\t4\t4\t"), std::string::npos);
   EXPECT_EQ(runsIn(scratch, "b.txt"), 4u);
}

// Whether the process `pid` has ended: gone, or a zombie that nobody has
// reaped yet.
bool ended(const std::string& pidText) {
   if (pidText.empty())
      return false;
   const pid_t pid = std::stoi(pidText);
   std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
   std::string line;
   if (!std::getline(stat, line))
      return true;
   const std::string::size_type close = line.rfind(')');
   return close != std::string::npos && line.size() > close + 2 && line[close + 2] == 'Z';
}

// The pids that a script wrote, one a line, into `file`.
std::vector<std::string> pids(const ScratchDirectory& scratch, const std::string& file) {
   return Samples::lines(scratch.read(file));
}

TEST(VecsumInterleave, ChildrenThatHangAreEndedWithTheirWholeGroup) {
   struct Case {
      const char* name;
      const char* body;  // of the new side's script, from its first run on
      const char* limit; // --time-limit
      const char* message;
      int status;
   };
   // Every script notes the pids of what it starts in NAME.pids; each must
   // be gone when the comparison ends.
   const std::string sleeping = "while [ -e /proc/$p ] && [ \"$(cat /proc/$p/comm 2>/dev/null)\" "
                                "!= sleep ]; do sleep 0.01; done";
   const std::string leaves =
       "cat leaves-run.txt >&3\n(sleep 1000 & p=$!; echo $p >> leaves.pids\n" + sleeping +
       ")\nexit 0";
   const std::string escapes = "cat escapes-run.txt >&3\nsetsid sleep 1000 & p=$!; echo $p >> "
                               "escapes.pids\n" +
                               sleeping + "\nexit 0";
   const Case cases[] = {
       {"closes", "echo $$ >> closes.pids\nexec 3>&-\nsleep 1000 & echo $! >> closes.pids\nwait",
        "0.5",
        "the new program ./closes (its run 1 of 4) did not finish within its time limit of "
        "0.5 s (--time-limit); it was ended; kept: 1 base run in b.txt, 0 new runs",
        1},
       {"hangs", "echo $$ >> hangs.pids\nsleep 1000 & echo $! >> hangs.pids\nwait", "0.5",
        "the new program ./hangs (its run 1 of 4) did not finish within its time limit of 0.5 "
        "s (--time-limit); it was ended; kept: 1 base run in b.txt, 0 new runs",
        1},
       // Ignores SIGTERM, and so does what it starts: SIGKILL after the
       // grace period.
       {"stubborn",
        "trap '' TERM\necho $$ >> stubborn.pids\nsleep 1000 & echo $! >> stubborn.pids\n"
        "while :; do wait; done",
        "0.5",
        "the new program ./stubborn (its run 1 of 4) did not finish within its time limit of "
        "0.5 s (--time-limit); it was ended; kept: 1 base run in b.txt, 0 new runs",
        1},
       // Exits with its readings but leaves a grandchild that holds fd 3:
       // the readings count, the grandchild is ended. (This child and the
       // next exit only once the grandchild runs sleep itself: one found
       // before its exec is named after the shell or after setsid.)
       {"leaves", leaves.c_str(), "1000", "", 0},
       // The same, but the grandchild leaves the child's process group and
       // session (setsid), out of reach of a signal to the group.
       {"escapes", escapes.c_str(), "1000", "", 0},
   };
   for (const Case& c : cases) {
      ScratchDirectory scratch;
      fixtures(scratch);
      scratch.write(std::string(c.name) + "-run.txt", scratch.read("new-run.txt"));
      const std::string base = script(scratch, "base"), fresh = script(scratch, c.name, c.body);
      const ProgramRun run({VECSUM_REPORT, "compare", "--run", "4", "--repetitions", "7",
                            "--time-limit", c.limit, "--base", base, "--new", fresh, "--save-base",
                            "b.txt", "--save-new", "n.txt"},
                           "", scratch.path());
      EXPECT_EQ(run.status, c.status) << c.name << run.err;
      if (c.status == 0) {
         std::string expected;
         for (int number = 1; number <= 4; ++number)
            expected += "vecsum-report compare: the new program ./" + std::string(c.name) +
                        " (its run " + std::to_string(number) +
                        " of 4) left processes running after its exit; they were ended: " +
                        pids(scratch, std::string(c.name) + ".pids").at(number - 1) + " (sleep)\n";
         EXPECT_EQ(Samples::withoutWarnings(run.err), expected);
         EXPECT_EQ(runsIn(scratch, "n.txt"), 4u);
         EXPECT_EQ(pids(scratch, std::string(c.name) + ".pids").size(), 4u);
      } else {
         EXPECT_EQ(Samples::withoutWarnings(run.err),
                   std::string("vecsum-report compare: ") + c.message + "\n");
         EXPECT_EQ(run.out, "");
         EXPECT_EQ(pids(scratch, std::string(c.name) + ".pids").size(), 2u) << c.name;
      }
      for (const std::string& pid : pids(scratch, std::string(c.name) + ".pids"))
         EXPECT_TRUE(ended(pid)) << c.name << " left process " << pid;
   }
}

TEST(VecsumInterleave, AnInterruptionEndsAChildThatIgnoresSigterm) {
   const std::string body = "trap '' TERM\necho $$ >> new.pids\n"
                            "sleep 1000 & echo $! >> new.pids\ntouch ready\nwhile :; do wait; done";
   ScratchDirectory scratch;
   fixtures(scratch);
   const std::string base = script(scratch, "base"), fresh = script(scratch, "new", body);
   bool started = false;
   const ProgramRun run({VECSUM_REPORT, "compare", "--run", "4", "--repetitions", "7", "--base",
                         base, "--new", fresh, "--save-base", "b.txt"},
                        "", scratch.path(), [&](pid_t child) {
                           started =
                               waitFor([&] { return std::ifstream(scratch.path("ready")).good(); });
                           kill(child, SIGINT);
                        });
   ASSERT_TRUE(started);
   EXPECT_EQ(run.status, 130) << run.err;
   EXPECT_EQ(Samples::withoutWarnings(run.err),
             "vecsum-report compare: interrupted by SIGINT while the new program ./new "
             "(its run 1 of 4) ran; kept: 1 base run in b.txt, 0 new runs\n");
   ASSERT_EQ(pids(scratch, "new.pids").size(), 2u);
   for (const std::string& pid : pids(scratch, "new.pids"))
      EXPECT_TRUE(ended(pid)) << "left process " << pid;
}

TEST(VecsumInterleave, ASecondSignalEndsEverythingAtOnce) {
   // The child notes SIGTERM and goes on: the first SIGINT would wait out
   // the grace period; the second ends the child's group and the comparison
   // at once.
   const std::string body = "trap 'touch term' TERM\necho $$ >> new.pids\ntouch ready\n"
                            "while :; do sleep 0.1; done";
   ScratchDirectory scratch;
   fixtures(scratch);
   const std::string base = script(scratch, "base"), fresh = script(scratch, "new", body);
   bool started = false, termed = false;
   const ProgramRun run({VECSUM_REPORT, "compare", "--run", "4", "--repetitions", "7", "--base",
                         base, "--new", fresh, "--save-base", "b.txt"},
                        "", scratch.path(), [&](pid_t child) {
                           started =
                               waitFor([&] { return std::ifstream(scratch.path("ready")).good(); });
                           kill(child, SIGINT);
                           termed =
                               waitFor([&] { return std::ifstream(scratch.path("term")).good(); });
                           kill(child, SIGINT);
                        });
   ASSERT_TRUE(started);
   ASSERT_TRUE(termed);
   EXPECT_EQ(run.signal, SIGINT) << run.err;
   EXPECT_EQ(runsIn(scratch, "b.txt"), 1u);
   ASSERT_EQ(pids(scratch, "new.pids").size(), 1u);
   for (const std::string& pid : pids(scratch, "new.pids"))
      EXPECT_TRUE(waitFor([&] { return ended(pid); })) << "left process " << pid;
}

TEST(VecsumInterleave, AProgramThatIsNotAVecsumReportIsRefusedBeforeAnyRun) {
   ScratchDirectory scratch;
   fixtures(scratch);
   const std::string fresh = script(scratch, "new");
   // Answers --version with something else, or with nothing at all.
   const std::string other = scratch.write("other", "#!/bin/sh\necho \"other 2.0\"\n");
   const std::string mute = scratch.write("mute", "#!/bin/sh\nexit 0\n");
   const std::string text = scratch.write("text", "not a program\n");
   // Ignores its arguments and measures for a long time, as vecsum-bench does.
   const std::string bench = scratch.write("bench", "#!/bin/sh\nexec sleep 60\n");
   chmod(other.c_str(), 0755);
   chmod(mute.c_str(), 0755);
   chmod(bench.c_str(), 0755);
   const struct {
      const char* program;
      int status;
      const char* message;
   } cases[] = {
       {"./other", 2,
        "the base program ./other is not a vecsum-report and would write no readings: ./other "
        "--version printed \"other 2.0\"; no run taken"},
       {"./mute", 2,
        "the base program ./mute is not a vecsum-report and would write no readings: ./mute "
        "--version printed nothing; no run taken"},
       {"./text", 2,
        "cannot run the base program ./text: it cannot be started: Permission denied; no run "
        "taken"},
       {"./bench", 2,
        "the base program ./bench is not a vecsum-report and would write no readings: ./bench "
        "--version gave no answer within 0.5 s; no run taken"},
   };
   for (const auto& c : cases) {
      const ProgramRun run({VECSUM_REPORT, "compare", "--run", "4", "--base", c.program, "--new",
                            fresh, "--save-new", "n.txt"},
                           "", scratch.path());
      EXPECT_EQ(run.status, c.status) << c.program;
      EXPECT_EQ(Samples::withoutWarnings(run.err),
                std::string("vecsum-report compare: ") + c.message + "\n");
      EXPECT_FALSE(std::ifstream(scratch.path("calls.log")).good()) << "no run taken";
      EXPECT_FALSE(std::ifstream(scratch.path("n.txt")).good());
   }
}

TEST(VecsumInterleave, SavedRunsAreAppendedToAlikeFilesAndRefusedInOthers) {
   ScratchDirectory scratch;
   fixtures(scratch);
   const std::string base = script(scratch, "base"), fresh = script(scratch, "new");
   const Command command = {VECSUM_REPORT, "compare", "--run", "4",   "--repetitions", "7",
                            "--base",      base,      "--new", fresh, "--save-new",    "n.txt"};
   const ProgramRun first(command, "", scratch.path());
   ASSERT_EQ(first.status, 0) << first.err;
   const ProgramRun appended(command, "", scratch.path());
   EXPECT_EQ(appended.status, 0) << appended.err;
   EXPECT_EQ(Samples::withoutWarnings(appended.err),
             "vecsum-report compare: appending to n.txt, which holds 4 runs\n");
   EXPECT_EQ(runsIn(scratch, "n.txt"), 8u);

   // A file of another compiler's runs: refused at the new side's first run.
   std::string other = scratch.read("new-run.txt");
   const std::string::size_type from = other.find("\ncompiler\t") + 10;
   other.replace(from, other.find('\n', from) - from, "Other 2.0");
   scratch.write("n.txt", other);
   const ProgramRun refused(command, "", scratch.path());
   EXPECT_EQ(refused.status, 2);
   EXPECT_NE(Samples::withoutWarnings(refused.err)
                 .find("vecsum-report compare: cannot save to n.txt: its runs differ from "
                       "these in compiler (\"Other 2.0\" there, "),
             std::string::npos)
       << refused.err;
   EXPECT_NE(Samples::withoutWarnings(refused.err)
                 .find("); --force replaces them; kept: 1 base run (not saved: no "
                       "--save-base), 0 new runs, and this run not saved\n"),
             std::string::npos)
       << refused.err;
   EXPECT_EQ(scratch.read("n.txt"), other);

   // Not readings at all: refused before any run.
   scratch.write("n.txt", "notes\n");
   unlink(scratch.path("calls.log").c_str());
   const ProgramRun notes(command, "", scratch.path());
   EXPECT_EQ(notes.status, 2);
   EXPECT_EQ(Samples::withoutWarnings(notes.err),
             "vecsum-report compare: cannot save to n.txt: it holds something other "
             "than saved readings (n.txt:1: expected \"vecsum-report readings 1\", "
             "found \"notes\"); --force replaces it; no run taken\n");
   EXPECT_FALSE(std::ifstream(scratch.path("calls.log")).good());
   Command forced = command;
   forced.push_back("--force");
   const ProgramRun replaced(forced, "", scratch.path());
   EXPECT_EQ(replaced.status, 0) << replaced.err;
   EXPECT_EQ(runsIn(scratch, "n.txt"), 4u);
}

} // namespace
