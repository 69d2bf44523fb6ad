// What the saved readings and the standard streams go through under faults:
// two writers of one file, two names for one file, a full disk, a FIFO
// without a reader, closed standard streams, and --save into a file that
// already holds runs. Every case runs the built program itself.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "programs/vecsum-report/input/SavedReadings.h"
#include "tests/programs/vecsum-report/Samples.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ScratchDirectory.h"

namespace {

using namespace vecsum;
using Command = std::vector<std::string>;

const std::string quick[] = {"--repetitions", "1"};

Command run(int runs, const std::string& save, const Command& more = {}) {
   Command command = {VECSUM_REPORT, "--run", std::to_string(runs), quick[0], quick[1]};
   if (!save.empty())
      command.insert(command.end(), {"--save", save});
   command.insert(command.end(), more.begin(), more.end());
   return command;
}

std::size_t runsIn(const ScratchDirectory& scratch, const std::string& file) {
   return Samples::readBack(scratch.read(file)).size();
}

// The number in the summary's column "runs" of its first row.
std::size_t summarisedRuns(const std::string& out) {
   const std::vector<std::string> lines = Samples::lines(out);
   for (std::size_t i = 0; i + 1 < lines.size(); ++i)
      if (lines[i].rfind("vectors\tstyle\tsize\truns\t", 0) == 0) {
         std::string row = lines[i + 1];
         for (int field = 0; field < 3; ++field)
            row = row.substr(row.find('\t') + 1);
         return std::stoul(row.substr(0, row.find('\t')));
      }
   return 0;
}

// A program started in the background in `directory`, its output thrown
// away; interrupted with SIGINT and waited for at the end of the test.
class Background {
public:
   Background(const Command& command, const std::string& directory) {
      pid = fork();
      if (pid == 0) {
         const int nothing = open("/dev/null", O_RDWR);
         if (chdir(directory.c_str()) != 0 || dup2(nothing, 1) < 0 || dup2(nothing, 2) < 0)
            _exit(127);
         std::vector<char*> argv;
         for (const std::string& argument : command)
            argv.push_back(const_cast<char*>(argument.c_str()));
         argv.push_back(nullptr);
         execv(argv[0], argv.data());
         _exit(127);
      }
   }
   ~Background() { stop(); }

   // Its exit status after SIGINT.
   int stop() {
      if (pid > 0) {
         kill(pid, SIGINT);
         waitpid(pid, &status, 0);
         pid = -1;
      }
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
   }

   pid_t pid = -1;
   int status = 0;
};

TEST(VecsumReportFaults, ASecondWriterOfOneFileIsRefusedAtOnce) {
   ScratchDirectory scratch;
   Background first(run(1000000, "same.tsv"), scratch.path());
   // The first writer has the file once it has written its first run.
   ASSERT_TRUE(waitFor([&] { return scratch.read("same.tsv").size() > 0; }));
   const ProgramRun second(run(5, "same.tsv"), "", scratch.path());
   EXPECT_EQ(second.status, 1);
   EXPECT_EQ(second.out, "");
   EXPECT_EQ(Samples::withoutWarnings(second.err),
             "vecsum-report: cannot write same.tsv: another program is writing it "
             "(process " +
                 std::to_string(first.pid) + ", vecsum-report)\n");
   // The second one took no run and left the file to the first.
   EXPECT_EQ(first.stop(), 130);
   EXPECT_GE(runsIn(scratch, "same.tsv"), 1u);

   // compare --run alike, before any child starts.
   // (Read while it is written, the file may be seen half written: the
   // wait is for the first whole run in place of what it held.)
   const std::string before = scratch.read("same.tsv");
   Background again(run(1000000, "same.tsv", {"--force"}), scratch.path());
   ASSERT_TRUE(waitFor([&] {
      const std::string now = scratch.read("same.tsv");
      return now != before && now.size() > 4 && now.compare(now.size() - 4, 4, "end\n") == 0;
   }));
   const ProgramRun compare({VECSUM_REPORT, "compare", "--run", "4", "--base", VECSUM_REPORT,
                             "--new", VECSUM_REPORT, "--save-new", "same.tsv"},
                            "", scratch.path());
   EXPECT_EQ(compare.status, 1);
   EXPECT_NE(Samples::withoutWarnings(compare.err)
                 .find("vecsum-report compare: cannot write same.tsv: another program is "
                       "writing it (process " +
                       std::to_string(again.pid) + ", vecsum-report); no run taken\n"),
             std::string::npos)
       << compare.err;
   EXPECT_EQ(again.stop(), 130);
   EXPECT_GE(runsIn(scratch, "same.tsv"), 1u);
}

TEST(VecsumReportFaults, TwoNamesForOneFileAreRefusedLikeOneName) {
   ScratchDirectory scratch;
   for (const bool hard : {false, true}) {
      scratch.write("s1.tsv", "");
      unlink(scratch.path("alias.tsv").c_str());
      if (hard)
         ASSERT_EQ(link(scratch.path("s1.tsv").c_str(), scratch.path("alias.tsv").c_str()), 0);
      else
         ASSERT_EQ(symlink("s1.tsv", scratch.path("alias.tsv").c_str()), 0);
      const ProgramRun compare({VECSUM_REPORT, "compare", "--run", "4", "--base", VECSUM_REPORT,
                                "--new", VECSUM_REPORT, "--save-base", "s1.tsv", "--save-new",
                                "alias.tsv"},
                               "", scratch.path());
      EXPECT_EQ(compare.status, 2) << hard;
      EXPECT_EQ(Samples::withoutWarnings(compare.err),
                "vecsum-report compare: --save-base and --save-new name one file, "
                "s1.tsv and alias.tsv; no run taken\n");
      const ProgramRun summary(run(2, "s1.tsv", {"--svg", "alias.tsv"}), "", scratch.path());
      EXPECT_EQ(summary.status, 2) << hard;
      EXPECT_EQ(Samples::withoutWarnings(summary.err),
                "vecsum-report: --save and --svg name one file, s1.tsv and "
                "alias.tsv; try --help\n");
      EXPECT_EQ(scratch.read("s1.tsv"), "") << hard;
   }
}

// Every output is compared with every other, standard output included,
// and with every input, by device and inode: writing two of them into one
// file would tear both. Refused before anything is measured or read.
TEST(VecsumReportFaults, AnOutputThatIsStandardOutputOrAnInputIsRefused) {
   struct Case {
      const char* shell; // "$0" is vecsum-report
      int status;
      const char* message; // after the program's name
   };
   const Case cases[] = {
       {"\"$0\" --run 6 --repetitions 1 --save /dev/stdout > mix.txt", 2,
        ": --save /dev/stdout and standard output name one file; nothing measured"},
       {"\"$0\" --run 6 --repetitions 1 --save f.txt > f.txt", 2,
        ": --save f.txt and standard output name one file; nothing measured"},
       {"\"$0\" --run 6 --repetitions 1 --svg g.svg >> g.svg", 2,
        ": --svg g.svg and standard output name one file; nothing measured"},
       {"{ \"$0\" --run 6 --repetitions 1 --save /dev/stdout; echo $? >&2; } | cat > /dev/null", -1,
        ": --save /dev/stdout and standard output name one file; nothing measured\n2"},
       {"\"$0\" runs.txt >> runs.txt", 2,
        ": standard output and the input runs.txt name one file; try --help"},
       {"\"$0\" runs.txt --svg runs.txt", 2,
        ": --svg runs.txt and the input runs.txt name one file; try --help"},
       {"\"$0\" --svg runs.txt < runs.txt", 2,
        ": --svg runs.txt and standard input name one file; try --help"},
       {"\"$0\" compare runs.txt other.txt >> other.txt", 2,
        " compare: standard output and the input other.txt name one file; try --help"},
       {"\"$0\" compare --svg other.txt runs.txt other.txt", 2,
        " compare: --svg other.txt and the input other.txt name one file; try --help"},
       {"\"$0\" compare --run 4 --base \"$0\" --new \"$0\" --save-new n.txt >> n.txt", 2,
        " compare: --save-new n.txt and standard output name one file; no run taken"},
   };
   for (const Case& c : cases) {
      ScratchDirectory scratch;
      const ProgramRun made(run(2, "runs.txt"), "", scratch.path());
      ASSERT_EQ(made.status, 0) << made.err;
      scratch.write("other.txt", scratch.read("runs.txt"));
      scratch.write("n.txt", "");
      const std::string runs = scratch.read("runs.txt");
      const ProgramRun refused({"/bin/sh", "-c", c.shell, VECSUM_REPORT}, "", scratch.path());
      if (c.status >= 0) {
         EXPECT_EQ(refused.status, c.status) << c.shell;
      }
      EXPECT_EQ(Samples::withoutWarnings(refused.err),
                std::string("vecsum-report") + c.message + "\n")
          << c.shell;
      EXPECT_EQ(scratch.read("runs.txt"), runs) << c.shell;
      EXPECT_EQ(scratch.read("other.txt"), runs) << c.shell;
      for (const char* file : {"mix.txt", "f.txt", "g.svg", "n.txt"})
         EXPECT_EQ(scratch.read(file), "") << c.shell << ": " << file;
   }
   // What stays allowed: /dev/null as standard output and --save, and the readings to
   // another pipe than standard output.
   ScratchDirectory scratch;
   const ProgramRun discarded({"/bin/sh", "-c",
                               "\"$0\" --run 1 --repetitions 1 --save /dev/null > /dev/null",
                               VECSUM_REPORT},
                              "", scratch.path());
   EXPECT_EQ(discarded.status, 0) << discarded.err;
   const ProgramRun piped(
       {"/bin/sh", "-c",
        "\"$0\" --run 1 --repetitions 1 --save /dev/fd/3 3>&1 > summary.tsv | cat > saved.txt",
        VECSUM_REPORT},
       "", scratch.path());
   EXPECT_EQ(piped.status, 0) << piped.err;
   EXPECT_EQ(runsIn(scratch, "saved.txt"), 1u);
}

// "-" names no file to write: standard output has the summary.
TEST(VecsumReportFaults, AnOutputNamedDashIsRefused) {
   const struct {
      Command arguments;
      const char* message;
   } cases[] = {
       {{"--run", "1", "--save", "-"}, "vecsum-report: --save needs"},
       {{"--run", "1", "--svg", "-"}, "vecsum-report: --svg needs"},
       {{"runs.txt", "--svg", "-"}, "vecsum-report: --svg needs"},
       {{"compare", "--run", "4", "--base", "x", "--new", "y", "--save-base", "-"},
        "vecsum-report compare: --save-base needs"},
       {{"compare", "--svg", "-", "a.txt", "b.txt"}, "vecsum-report compare: --svg needs"},
   };
   ScratchDirectory scratch;
   for (const auto& c : cases) {
      Command command = {VECSUM_REPORT};
      command.insert(command.end(), c.arguments.begin(), c.arguments.end());
      const ProgramRun refused(command, "", scratch.path());
      EXPECT_EQ(refused.status, 2) << c.message;
      EXPECT_EQ(refused.err, std::string(c.message) +
                                 " a file name, not - (standard output has the summary; ./- is a "
                                 "file named -); try --help\n");
      EXPECT_FALSE(std::ifstream(scratch.path("-")).good()) << c.message;
   }
}

// A small file system of its own, where the test may mount one (as root).
class SmallDisk {
public:
   explicit SmallDisk(const ScratchDirectory& scratch, const char* size)
       : where(scratch.path("disk")) {
      mkdir(where.c_str(), 0755);
      mounted =
          mount("tmpfs", where.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
   }
   ~SmallDisk() {
      if (mounted)
         umount2(where.c_str(), MNT_DETACH);
   }
   bool mounted = false;
   std::string where;
};

TEST(VecsumReportFaults, AFullDiskKeepsEveryWholeRunReadable) {
   ScratchDirectory scratch;
   // Room for a few runs and part of one more.
   SmallDisk disk(scratch, "16k");
   if (!disk.mounted)
      GTEST_SKIP() << "cannot mount a tmpfs here";
   const ProgramRun summary(run(100, "disk/s.tsv"), "", scratch.path());
   EXPECT_EQ(summary.status, 1);
   EXPECT_EQ(Samples::withoutWarnings(summary.err),
             "vecsum-report: cannot write disk/s.tsv: No space left on device; the "
             "runs taken so far are summarised\n");
   const std::size_t saved = runsIn(scratch, "disk/s.tsv");
   EXPECT_GE(saved, 1u);
   // The run that did not fit is summarised with the others.
   EXPECT_EQ(summarisedRuns(summary.out), saved + 1) << summary.out;
   const ProgramRun reread({VECSUM_REPORT, "disk/s.tsv"}, "", scratch.path());
   EXPECT_EQ(reread.status, 0) << reread.err;
   EXPECT_EQ(summarisedRuns(reread.out), saved);

   // compare --run: the new side's file fills up; the runs in it stay whole.
   unlink(scratch.path("disk/s.tsv").c_str());
   scratch.write("disk/filler", std::string(8 * 1024, 'x'));
   const ProgramRun compare({VECSUM_REPORT, "compare", "--run", "8", "--repetitions", "1", "--base",
                             VECSUM_REPORT, "--new", VECSUM_REPORT, "--save-new", "disk/n.tsv"},
                            "", scratch.path());
   EXPECT_EQ(compare.status, 1) << compare.err;
   EXPECT_NE(Samples::withoutWarnings(compare.err)
                 .find("cannot write disk/n.tsv: No space left on device; kept: "),
             std::string::npos)
       << compare.err;
   std::ifstream exists(scratch.path("disk/n.tsv"));
   if (exists.good()) {
      const std::size_t kept = runsIn(scratch, "disk/n.tsv");
      EXPECT_NE(Samples::withoutWarnings(compare.err)
                    .find(std::to_string(kept) + (kept == 1 ? " new run in" : " new runs in")),
                std::string::npos)
          << compare.err;
   } else {
      EXPECT_NE(Samples::withoutWarnings(compare.err).find("0 new runs"), std::string::npos)
          << compare.err;
   }
}

// A file of saved runs appended to until the disk is full: the block that
// did not fit is cut off again, and every run the file held before stays.
TEST(VecsumReportFaults, AFullDiskKeepsTheRunsAFileHeldBefore) {
   ScratchDirectory scratch;
   SmallDisk disk(scratch, "16k");
   if (!disk.mounted)
      GTEST_SKIP() << "cannot mount a tmpfs here";
   const ProgramRun first(run(2, "disk/a.tsv"), "", scratch.path());
   ASSERT_EQ(first.status, 0) << first.err;
   const std::string before = scratch.read("disk/a.tsv");
   const ProgramRun more(run(100, "disk/a.tsv"), "", scratch.path());
   EXPECT_EQ(more.status, 1);
   EXPECT_NE(Samples::withoutWarnings(more.err).find(
                 "vecsum-report: cannot write disk/a.tsv: No space left on device; the "
                 "runs taken so far are summarised\n"),
             std::string::npos)
       << more.err;
   const std::string after = scratch.read("disk/a.tsv");
   EXPECT_EQ(after.compare(0, before.size(), before), 0) << "the runs it held are kept";
   EXPECT_GE(runsIn(scratch, "disk/a.tsv"), 2u);
}

// Programs that start one new --save file at the same moment: the first
// claims the name, the others are refused before they measure, and no run
// measured is lost, however their starts and ends fall.
TEST(VecsumReportFaults, ProgramsStartingOneNewFileAtOnceLoseNoRun) {
   ScratchDirectory scratch;
   std::vector<pid_t> children;
   for (int i = 0; i < 8; ++i) {
      const pid_t pid = fork();
      if (pid == 0) {
         const std::string out = scratch.path("out" + std::to_string(i));
         const std::string err = scratch.path("err" + std::to_string(i));
         const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
         const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
         if (chdir(scratch.path().c_str()) != 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0)
            _exit(127);
         const Command command = {VECSUM_REPORT, "--run",  "3",      "--repetitions",
                                  "200",         "--save", "new.tsv"};
         std::vector<char*> argv;
         for (const std::string& argument : command)
            argv.push_back(const_cast<char*>(argument.c_str()));
         argv.push_back(nullptr);
         execv(argv[0], argv.data());
         _exit(127);
      }
      children.push_back(pid);
   }
   std::size_t summarised = 0;
   for (std::size_t i = 0; i < children.size(); ++i) {
      int status = 0;
      waitpid(children[i], &status, 0);
      ASSERT_TRUE(WIFEXITED(status));
      const std::string out = scratch.read("out" + std::to_string(i));
      const std::string err = Samples::withoutWarnings(scratch.read("err" + std::to_string(i)));
      if (WEXITSTATUS(status) == 0) {
         summarised += summarisedRuns(out);
         continue;
      }
      EXPECT_EQ(WEXITSTATUS(status), 1) << err;
      EXPECT_EQ(out, "") << "refused after measuring: " << err;
      EXPECT_EQ(err.rfind("vecsum-report: cannot write new.tsv: another program is writing it", 0),
                0u)
          << err;
   }
   EXPECT_GE(summarised, 3u);
   EXPECT_EQ(runsIn(scratch, "new.tsv"), summarised);
}

TEST(VecsumReportFaults, AFifoWithoutAReaderIsRefusedAtOnce) {
   ScratchDirectory scratch;
   ASSERT_EQ(mkfifo(scratch.path("fifo").c_str(), 0600), 0);
   const ProgramRun summary(run(1, "fifo"), "", scratch.path());
   EXPECT_EQ(summary.status, 1);
   EXPECT_EQ(Samples::withoutWarnings(summary.err),
             "vecsum-report: cannot write fifo: it is a FIFO that no program reads\n");
   const ProgramRun compare({VECSUM_REPORT, "compare", "--run", "4", "--base", VECSUM_REPORT,
                             "--new", VECSUM_REPORT, "--save-base", "fifo"},
                            "", scratch.path());
   EXPECT_EQ(compare.status, 1);
   EXPECT_EQ(Samples::withoutWarnings(compare.err),
             "vecsum-report compare: cannot write fifo: it is a FIFO that no program "
             "reads; no run taken\n");
}

TEST(VecsumReportFaults, ClosedStandardStreamsDoNotBecomeThePipes) {
   ScratchDirectory scratch;
   // Standard input and output closed: the children's readings still come
   // through their pipe, and only the comparison, which has nowhere to go,
   // fails.
   const ProgramRun compare({"/bin/sh", "-c",
                             "exec \"$0\" compare --run 4 --repetitions 1 --base \"$0\" --new "
                             "\"$0\" --save-base b.tsv --save-new n.tsv 0<&- 1>&-",
                             VECSUM_REPORT},
                            "", scratch.path());
   EXPECT_EQ(compare.status, 1);
   EXPECT_EQ(Samples::withoutWarnings(compare.err),
             "vecsum-report compare: cannot write standard output: Bad file descriptor\n");
   EXPECT_EQ(runsIn(scratch, "b.tsv"), 4u);
   EXPECT_EQ(runsIn(scratch, "n.tsv"), 4u);
   // The same with only standard input closed, and for --run.
   const ProgramRun input(
       {"/bin/sh", "-c", "exec \"$0\" --run 2 --repetitions 1 --save s.tsv 0<&-", VECSUM_REPORT},
       "", scratch.path());
   EXPECT_EQ(input.status, 0) << input.err;
   EXPECT_EQ(summarisedRuns(input.out), 2u);
   EXPECT_EQ(runsIn(scratch, "s.tsv"), 2u);
}

TEST(VecsumReportFaults, SaveAppendsAlikeRunsAndRefusesEverythingElse) {
   ScratchDirectory scratch;
   const ProgramRun first(run(2, "keep.tsv"), "", scratch.path());
   ASSERT_EQ(first.status, 0) << first.err;
   const std::string kept = scratch.read("keep.tsv");

   const ProgramRun more(run(1, "keep.tsv"), "", scratch.path());
   EXPECT_EQ(more.status, 0);
   EXPECT_EQ(Samples::withoutWarnings(more.err),
             "vecsum-report: appending to keep.tsv, which holds 2 runs\n");
   EXPECT_EQ(runsIn(scratch, "keep.tsv"), 3u);
   EXPECT_EQ(scratch.read("keep.tsv").compare(0, kept.size(), kept), 0) << "kept as it was";

   struct Refused {
      const char* what;
      std::string contents; // of keep.tsv before
      Command command;
      const char* message;
   };
   const Refused cases[] = {
       {"other repetitions",
        kept,
        {VECSUM_REPORT, "--run", "1", "--repetitions", "2", "--save", "keep.tsv"},
        "vecsum-report: cannot save to keep.tsv: its runs differ from these in repetitions (\"1\" "
        "there, \"2\" here); --force replaces them"},
       {"not readings", "my notes\n", run(1, "keep.tsv"),
        "vecsum-report: cannot save to keep.tsv: it holds something other than saved readings "
        "(keep.tsv:1: expected \"vecsum-report readings 1\", found \"my notes\"); --force "
        "replaces it"},
       // Torn in its last line: cut at a block's end instead (half of two
       // runs of one length), it would hold one whole run.
       {"torn readings", kept.substr(0, kept.size() - 2), run(1, "keep.tsv"),
        "vecsum-report: cannot save to keep.tsv: it holds something other than saved readings "
        "(keep.tsv:"},
   };
   for (const Refused& c : cases) {
      scratch.write("keep.tsv", c.contents);
      const ProgramRun refused(c.command, "", scratch.path());
      EXPECT_EQ(refused.status, 2) << c.what;
      EXPECT_EQ(refused.out, "") << c.what;
      EXPECT_EQ(Samples::withoutWarnings(refused.err).rfind(c.message, 0), 0u)
          << c.what << ": " << refused.err;
      EXPECT_EQ(Samples::lines(Samples::withoutWarnings(refused.err)).size(), 1u) << refused.err;
      EXPECT_EQ(scratch.read("keep.tsv"), c.contents) << c.what;
      // --force replaces what it held.
      Command forced = c.command;
      forced.push_back("--force");
      const ProgramRun replaced(forced, "", scratch.path());
      EXPECT_EQ(replaced.status, 0) << c.what << replaced.err;
      EXPECT_EQ(runsIn(scratch, "keep.tsv"), 1u) << c.what;
   }
}

TEST(VecsumReportFaults, InputThatIsNotTextIsRefusedAtOnce) {
   // /dev/zero never ends: the first byte is enough.
   const ProgramRun zero({VECSUM_REPORT, "/dev/zero"});
   EXPECT_EQ(zero.status, 2);
   EXPECT_EQ(Samples::withoutWarnings(zero.err),
             "vecsum-report: /dev/zero:1: expected text, found the byte 0x00 (not text) "
             "in column 1\n");
   // Nor does a line of /dev/zero turned into letters: the limit is enough.
   const ProgramRun endless({"/bin/sh", "-c", "tr '\\0' x < /dev/zero | \"$0\"", VECSUM_REPORT});
   EXPECT_EQ(endless.status, 2);
   EXPECT_EQ(Samples::withoutWarnings(endless.err),
             "vecsum-report: standard input:1: expected a line of at most 4096 "
             "bytes, found a longer line\n");
}

} // namespace
