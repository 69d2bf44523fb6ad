// What the programs do when something goes wrong: a wrong command line, an
// input that cannot be read, a destination that cannot be written, standard
// output that cannot be written, an interruption during --run. Every case
// runs the built program itself.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "programs/common/Layout.h"
#include "programs/vecsum-report/input/ReadingsReader.h"
#include "programs/vecsum-report/input/SavedReadings.h"
#include "tests/programs/vecsum-report/Samples.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ScratchDirectory.h"

namespace {

using namespace vecsum;
using Command = std::vector<std::string>;

// The number of rows of a summary after its context lines ("# ...") and its
// header row; 0 where the header is missing.
std::size_t summaryRows(const std::string& out) {
   const std::vector<std::string> lines = Samples::lines(out);
   std::size_t context = 0;
   // With a start position of 0, rfind can match at the very beginning and nowhere else, so this
   // asks whether the line starts with "# " without searching the rest of it.
   while (context < lines.size() && lines[context].rfind("# ", 0) == 0)
      ++context;
   // The size is compared first because empty output, or output of context lines alone, leaves
   // context one past the last line, where indexing would be out of range.
   if (context == lines.size() || lines[context].rfind("vectors\tstyle\tsize\truns\t", 0) != 0)
      return 0;
   // Whatever follows the header counts as a row: 3 context lines, the header and 36 rows make 40
   // lines, and 40 - 3 - 1 = 36. A stray line printed after the table therefore changes the count
   // too.
   return lines.size() - context - 1;
}

// A summary of one run per cell: context, header and 36 rows.
void expectSummary(const std::string& out) {
   EXPECT_EQ(summaryRows(out), 36u) << out;
}

// A shell command line: `script` with the program as $0 and `arguments` as
// $1 and on.
Command shell(const std::string& script, const std::string& program,
              const Command& arguments = {}) {
   // With -c, sh takes the first word after the script as $0 and the rest as "$@", so the
   // program's path does not turn up among its own arguments. Scripts passed here should quote
   // "$0", "$1" and "$@", which keeps a path with spaces in one piece.
   Command command = {"/bin/sh", "-c", script, program};
   command.insert(command.end(), arguments.begin(), arguments.end());
   return command;
}

// One refused command line and the middle part of the one-line error it must give. The test adds
// the program's name in front and the pointer to --help behind, so neither belongs in message.
struct WrongCommand {
   const char* program;
   Command arguments;
   const char* message; // after "PROGRAM: ", before "; try --help"
};

// The rows take numbers just outside the range (0 and 1000001), one with far more digits than a
// built-in integer holds, and text that is a number only in part, such as "1e6" or "10 " with its
// trailing space. A missing value gives a message without "found", while an empty one, as in
// "--svg=", is quoted as "". Long arguments are cut, and the ellipsis then stands after the
// closing quote, so that it cannot be taken for part of the argument.
const WrongCommand wrongCommands[] = {
    {VECSUM_REPORT, {"--run", "0"}, "--run needs a whole number from 1 to 1000000, found \"0\""},
    {VECSUM_REPORT,
     {"--run", "many"},
     "--run needs a whole number from 1 to 1000000, found \"many\""},
    {VECSUM_REPORT, {"--run"}, "--run needs a whole number from 1 to 1000000"},
    {VECSUM_REPORT,
     {"--run", "1000001"},
     "--run needs a whole number from 1 to 1000000, found \"1000001\""},
    {VECSUM_REPORT,
     {"--run", "99999999999999999999999999999999999999999999999"},
     "--run needs a whole number from 1 to 1000000, found "
     "\"9999999999999999999999999999999999999999\"…"},
    {VECSUM_REPORT, {"--run=5", "report.txt"}, "--run reads no FILE, found \"report.txt\""},
    {VECSUM_REPORT, {"--run", "1", "--run", "2"}, "--run given twice"},
    {VECSUM_REPORT, {"--save", "x.txt"}, "--save and --repetitions go with --run"},
    {VECSUM_REPORT, {"--repetitions", "10"}, "--save and --repetitions go with --run"},
    {VECSUM_REPORT,
     {"--run", "1", "--repetitions", "-3"},
     "--repetitions needs a whole number from 1 to 1000000000000, found \"-3\""},
    {VECSUM_REPORT,
     {"--run", "1", "--repetitions", "1e6"},
     "--repetitions needs a whole number from 1 to 1000000000000, found \"1e6\""},
    {VECSUM_REPORT,
     {"--run", "1", "--repetitions", "10 "},
     "--repetitions needs a whole number from 1 to 1000000000000, found \"10 \""},
    {VECSUM_REPORT, {"--svg"}, "--svg needs a file name"},
    {VECSUM_REPORT, {"--svg="}, "--svg needs a file name, found \"\""},
    {VECSUM_REPORT, {"--json=yes"}, "--json takes no value"},
    {VECSUM_REPORT,
     {"--run", "1", "--save", "runs.txt", "--svg", "runs.txt"},
     "--save and --svg name one file, \"runs.txt\""},
    {VECSUM_REPORT, {"--chart"}, "unknown option \"--chart\""},
    {VECSUM_REPORT, {"-x"}, "unknown option \"-x\""},
    {VECSUM_REPORT,
     {"--" + std::string(100000, 'x')},
     "unknown option \"--xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\"…"},
    {VECSUM_STYLES,
     {"--trials", "abc"},
     "--trials needs a whole number from 1 to 1000000, found \"abc\""},
    {VECSUM_STYLES,
     {"--trials", "-3"},
     "--trials needs a whole number from 1 to 1000000, found \"-3\""},
    {VECSUM_STYLES,
     {"--trials", "0"},
     "--trials needs a whole number from 1 to 1000000, found \"0\""},
    {VECSUM_STYLES,
     {"--repetitions", "1e6"},
     "--repetitions needs a whole number from 1 to 1000000000000, found \"1e6\""},
    {VECSUM_STYLES,
     {"--repetitions"},
     "--repetitions needs a whole number from 1 to 1000000000000"},
    {VECSUM_STYLES, {"extra"}, "unexpected argument \"extra\""},
    {VECSUM_STYLES, {"--json"}, "unknown option \"--json\""},
};

std::string programName(const std::string& path) {
   // For "/build/bin/vecsum-report" the last slash is at 10 and the name starts at 11. Without a
   // slash rfind gives npos, and npos + 1 wraps round to 0, so the whole string is returned.
   return path.substr(path.rfind('/') + 1);
}

TEST(VecsumReportFailures, AWrongCommandLineIsNamedInOneLine) {
   for (const WrongCommand& wrong : wrongCommands) {
      Command command = {wrong.program};
      command.insert(command.end(), wrong.arguments.begin(), wrong.arguments.end());
      const ProgramRun run(command);
      const std::string name = programName(wrong.program);
      // Status 2 stands for a command line or an input that cannot be used; the tests of failed
      // output below expect 1. EXPECT rather than ASSERT lets the remaining rows run after a
      // mismatch, and the message in the output tells which row it was.
      EXPECT_EQ(run.status, 2) << name << ' ' << wrong.message;
      EXPECT_EQ(run.out, "") << name << ' ' << wrong.message;
      // The whole text is compared, not searched, so a second line of error output would fail the
      // test as well.
      EXPECT_EQ(Samples::withoutWarnings(run.err), name + ": " + wrong.message + "; try --help\n");
   }
}

TEST(VecsumReportFailures, HelpAndVersionOnStandardOutput) {
   for (const char* program : {VECSUM_REPORT, VECSUM_STYLES}) {
      const std::string name = programName(program);
      for (const char* help : {"-h", "--help"}) {
         // Also after other options, which are not then carried out.
         for (const Command& arguments : {Command{help}, Command{"--repetitions", "5", help}}) {
            // For vecsum-report, "--repetitions 5" without --run is an error in the table above.
            // Status 0 here shows that a later request for help wins over that check.
            Command command = {program};
            command.insert(command.end(), arguments.begin(), arguments.end());
            const ProgramRun run(command);
            EXPECT_EQ(run.status, 0) << name << ' ' << help;
            EXPECT_EQ(Samples::withoutWarnings(run.err), "") << name << ' ' << help;
            EXPECT_EQ(run.out.rfind("usage: " + name + " [", 0), 0u) << run.out;
            EXPECT_NE(run.out.find("--version"), std::string::npos) << run.out;
         }
      }
      const ProgramRun version({program, "--version"});
      EXPECT_EQ(version.status, 0);
      EXPECT_EQ(Samples::withoutWarnings(version.err), "");
      EXPECT_EQ(version.out, name + " " + ZKR_VERSION + "\n");
   }
}

TEST(VecsumReportFailures, AFailedStandardOutputIsNamed) {
   ScratchDirectory scratch;
   const std::string runs = scratch.write("runs.txt", Samples::report(Samples::plain()));
   BenchmarkResults other = Samples::plain();
   // One doubled cell makes the second report differ from the first, so that compare is given two
   // different sets of readings.
   other.cycles[0][0][0] *= 2;
   const std::string others = scratch.write("others.txt", Samples::report(other));
   // Each row has the program first and at least one argument after it, which the use of
   // arguments[1] below relies on. The last row really measures, and its small counts keep that
   // short.
   const Command cases[] = {{VECSUM_REPORT, runs},
                            {VECSUM_REPORT, "--json", runs},
                            {VECSUM_REPORT, "--help"},
                            {VECSUM_REPORT, "--version"},
                            {VECSUM_REPORT, "compare", runs, others},
                            {VECSUM_STYLES, "--help"},
                            {VECSUM_STYLES, "--trials", "1", "--repetitions", "10"}};
   for (const Command& arguments : cases) {
      const Command rest(arguments.begin() + 1, arguments.end());
      // /dev/full opens without complaint and then refuses writes with "No space left on device".
      // Output held in a buffer may meet that error only when it is flushed, so the program has to
      // check after its last write too. The exec puts the program in the shell's place, so the
      // status seen is the program's own.
      const ProgramRun run(shell("exec \"$0\" \"$@\" > /dev/full", arguments.front(), rest));
      // The compare command signs its errors with two words, "vecsum-report compare", while the
      // other cases use the bare program name.
      const std::string name =
          programName(arguments.front()) + (arguments[1] == "compare" ? " compare" : "");
      EXPECT_EQ(run.status, 1) << name << ' ' << arguments[1];
      EXPECT_EQ(Samples::withoutWarnings(run.err),
                name + ": cannot write standard output: No space left on device\n")
          << arguments[1];
   }
}

TEST(VecsumReportFailures, ADirectoryAsInputIsNamedAsOne) {
   ScratchDirectory scratch;
   const ProgramRun named({VECSUM_REPORT, scratch.path()});
   EXPECT_EQ(named.status, 2);
   EXPECT_EQ(named.out, "");
   EXPECT_EQ(Samples::withoutWarnings(named.err),
             "vecsum-report: cannot read " + scratch.path() + ": it is a directory\n");

   // The shell can open a directory for reading, so the redirection succeeds and the program
   // starts; the trouble shows only when it looks at or reads its standard input. It has no name
   // for that input, hence the different message.
   const ProgramRun input(shell("exec \"$0\" < \"$1\"", VECSUM_REPORT, {scratch.path()}));
   EXPECT_EQ(input.status, 2);
   EXPECT_EQ(input.out, "");
   EXPECT_EQ(Samples::withoutWarnings(input.err),
             "vecsum-report: cannot read standard input: it is a directory\n");
}

TEST(VecsumReportFailures, ADestinationThatCannotBeMadeStopsTheRunsBeforeTheFirst) {
   ScratchDirectory scratch;
   scratch.write("old.txt", "readings of yesterday\n");
   // With the default repetitions each run takes most of a minute: these
   // would not end before the test's time is up if anything were measured.
   ASSERT_EQ(symlink("nowhere/runs.txt", scratch.path("dangling").c_str()), 0);
   const struct {
      Command arguments;
      const char* file;
      // Rows that give two values take this default; the rows for the dangling link replace it
      // with their own text.
      const char* reason = "No such file or directory";
   } cases[] = {
       // A symbolic link to nothing would fail only once the runs are
       // taken, when the file gets its name.
       {{"--save", "dangling"},
        "dangling",
        "it is a symbolic link to nowhere/runs.txt, which does not exist"},
       {{"--svg", "dangling"},
        "dangling",
        "it is a symbolic link to nowhere/runs.txt, which does not exist"},
       {{"--save", "/nonexistent/dir/runs.txt"}, "/nonexistent/dir/runs.txt"},
       {{"--svg", "/nonexistent/dir/chart.svg"}, "/nonexistent/dir/chart.svg"},
       {{"--save", "new.txt", "--svg", "/nonexistent/c.svg"}, "/nonexistent/c.svg"},
       {{"--save", "old.txt", "--force", "--svg", "/nonexistent/c.svg"}, "/nonexistent/c.svg"},
       {{"--save", "."}, "."}};
   for (const auto& wrong : cases) {
      Command command = {VECSUM_REPORT, "--run", "5"};
      command.insert(command.end(), wrong.arguments.begin(), wrong.arguments.end());
      // The scratch directory is the working directory here, so relative names such as "dangling",
      // "new.txt" and "." refer to what was set up above.
      const ProgramRun run(command, "", scratch.path());
      EXPECT_EQ(run.status, 1) << wrong.file;
      EXPECT_EQ(run.out, "");
      // The row for "." names no reason of its own and would otherwise be held to the default, but
      // a directory fails to open for writing with another error.
      const std::string reason = std::string(wrong.file) == "." ? "Is a directory" : wrong.reason;
      EXPECT_EQ(Samples::withoutWarnings(run.err),
                "vecsum-report: cannot write " + std::string(wrong.file) + ": " + reason + "\n");
   }
   // A file made for readings never taken is not left behind; a file that
   // was there keeps what it held.
   EXPECT_FALSE(std::ifstream(scratch.path("new.txt")).good());
   // The row with --force had permission to replace old.txt, yet its chart could not be made.
   // Finding the old text shows that the file is not emptied before all destinations are known to
   // be usable.
   EXPECT_EQ(scratch.read("old.txt"), "readings of yesterday\n");
}

TEST(VecsumReportFailures, AFailedChartLeavesTheSummary) {
   ScratchDirectory scratch;
   const std::string runs = scratch.write("runs.txt", Samples::report(Samples::plain()));
   // The cases fail at two different moments: a missing directory when the chart is opened,
   // /dev/full when it is written. The missing directory is paired with an existing report and not
   // with --run, where it would stop the program before the first run and leave no summary to
   // check.
   const struct {
      Command arguments;
      const char* message;
   } cases[] = {
       {{runs, "--svg", "/nonexistent/chart.svg"},
        "cannot write /nonexistent/chart.svg: No such file or directory"},
       {{runs, "--svg", "/dev/full"}, "cannot write /dev/full: No space left on device"},
       {{"--run", "1", "--repetitions", "10", "--svg", "/dev/full", "--save", "saved.txt"},
        "cannot write /dev/full: No space left on device"},
   };
   for (const auto& failing : cases) {
      Command command = {VECSUM_REPORT};
      command.insert(command.end(), failing.arguments.begin(), failing.arguments.end());
      const ProgramRun run(command, "", scratch.path());
      EXPECT_EQ(run.status, 1) << failing.message;
      EXPECT_EQ(Samples::withoutWarnings(run.err),
                std::string("vecsum-report: ") + failing.message + "\n");
      // Standard output must be complete although the status is 1: a lost chart does not cost the
      // user the table.
      expectSummary(run.out);
   }
   // The readings of the run were saved all the same.
   EXPECT_EQ(Samples::readBack(scratch.read("saved.txt")).size(), 1u);
}

TEST(VecsumReportFailures, AFailedSaveKeepsTheRunsTakenAndTheSummary) {
   // /dev/full can be opened, so the check of destinations before the first run lets it pass, and
   // the failure comes when the first run's readings are written.
   const ProgramRun run(
       {VECSUM_REPORT, "--run", "3", "--repetitions", "10", "--save", "/dev/full"});
   EXPECT_EQ(run.status, 1);
   EXPECT_EQ(Samples::withoutWarnings(run.err),
             "vecsum-report: cannot write /dev/full: No space left on device; the runs "
             "taken so far are summarised\n");
   // The first run could not be saved: no point in measuring more.
   expectSummary(run.out);
   // Three runs were asked for and one is summarised: the run whose save failed still counts, and
   // the other two are not started.
   EXPECT_EQ(Samples::contextValue(run.out, "runs"), "1");
}

TEST(VecsumReportFailures, ReadingsAreSavedRunByRunEvenIntoAPipe) {
   ScratchDirectory scratch;
   // The old content is long, so that new readings written over its beginning without emptying the
   // file would be likely to leave a tail of x behind them.
   scratch.write("saved.txt", std::string(100000, 'x') + "\n");
   // Over an existing file, with --force: it holds the new runs only.
   const ProgramRun file(
       {VECSUM_REPORT, "--run", "2", "--repetitions", "10", "--save", "saved.txt", "--force"}, "",
       scratch.path());
   ASSERT_EQ(file.status, 0) << file.err;
   const std::string saved = scratch.read("saved.txt");
   EXPECT_EQ(Samples::readBack(saved).size(), 2u);
   // One block of one run for each run.
   EXPECT_EQ(Samples::occurrences(saved, "vecsum-report readings 1\n"), 2u);

   // Into a pipe, as a program that starts vecsum-report and reads the
   // readings on a descriptor of its own does it.
   const ProgramRun piped(shell("{ \"$0\" --run 2 --repetitions 10 --save /dev/fd/3 3>&1 "
                                "> /dev/null; echo $? > status.txt; } | cat",
                                VECSUM_REPORT),
                          "", scratch.path());
   // The order of the redirections matters: 3>&1 first makes descriptor 3 a copy of the pipe, and
   // only then does standard output go to /dev/null. The status of a pipeline is that of its last
   // command, here cat, so the program's own status has to travel through this file.
   EXPECT_EQ(scratch.read("status.txt"), "0\n");
   EXPECT_EQ(Samples::withoutWarnings(piped.err), "");
   // The summary went to /dev/null, so what cat passed on is the saved readings alone.
   const std::vector<Readings> runs = Samples::readBack(piped.out);
   // This must be an ASSERT, because runs[1] is read right after it.
   ASSERT_EQ(runs.size(), 2u);
   EXPECT_EQ(runs[1].repetitions, 10);
   EXPECT_GT(runs[1].results.cycles[1][2][5], 0);
}

// Whether the file `path` holds one whole block of saved readings at least.
bool holdsARun(const std::string& path) {
   // This is polled while the program may still be starting or writing. A file that does not exist
   // yet gives an empty string and so false, and a block cut off before its last line does not end
   // in "end\n".
   std::ifstream in(path, std::ios::binary);
   std::ostringstream text;
   text << in.rdbuf();
   const std::string read = text.str();
   // The size is tested first because size() - 4 is unsigned and would wrap round for a shorter
   // text. More than 4 also refuses a file that holds the closing line and nothing before it.
   return read.size() > 4 && read.compare(read.size() - 4, 4, "end\n") == 0;
}

TEST(VecsumReportFailures, AnInterruptionKeepsTheFinishedRuns) {
   const struct {
      int signal;
      const char* name;
   } signals[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}};
   for (const auto& interruption : signals) {
      // A new directory for each signal: a runs.txt left from the SIGINT round would satisfy
      // holdsARun at once and send SIGTERM before any run had finished.
      ScratchDirectory scratch;
      const std::string file = scratch.path("runs.txt");
      bool saved = false;
      const ProgramRun run({VECSUM_REPORT, "--run", "3", "--repetitions", "20000", "--save", file},
                           "", scratch.path(), [&](pid_t child) {
                              saved = waitFor([&] { return holdsARun(file); });
                              // The signal is sent even if the wait gave up, so that the child
                              // does not go on measuring; the ASSERT on saved reports that case
                              // once the program has ended.
                              kill(child, interruption.signal);
                           });
      ASSERT_TRUE(saved) << "the first run was not saved within a minute";
      // The usual convention for a program ended by a signal: SIGINT is 2 and gives 130, SIGTERM
      // is 15 and gives 143.
      EXPECT_EQ(run.status, 128 + interruption.signal) << interruption.name << run.err;
      const std::vector<Readings> runs = Samples::readBack(scratch.read("runs.txt"));
      // The count cannot be fixed beforehand, since further runs may finish between the poll that
      // saw the first block and the arrival of the signal. The checks below therefore use the
      // number actually found in the file.
      ASSERT_GE(runs.size(), 1u);
      ASSERT_LE(runs.size(), 3u);
      const std::string finished = std::to_string(runs.size()) + " finished run" +
                                   (runs.size() == 1 ? "" : "s") + " saved and summarised";
      EXPECT_EQ(Samples::withoutWarnings(run.err), std::string("vecsum-report: interrupted by ") +
                                                       interruption.name + ": " + finished + "\n");
      // The summary holds the runs that were saved, and no other.
      EXPECT_EQ(Samples::contextValue(run.out, "runs"), std::to_string(runs.size()));
      EXPECT_EQ(summaryRows(run.out), 36u) << run.out;
      // A run cut short must not be saved with cells still unmeasured, so every cell of every
      // saved run has to hold a positive count.
      for (const Readings& taken : runs)
         for (int sum = 0; sum < Layout::sumCount; ++sum)
            for (int style = 0; style < Layout::styleCount; ++style)
               for (int size = 0; size < Layout::sizeCount; ++size)
                  EXPECT_GT(taken.results.cycles[sum][style][size], 0);
   }
}

TEST(VecsumReportFailures, AnInterruptionBeforeTheFirstRunEndsLeavesNoFile) {
   ScratchDirectory scratch;
   // Handed to the filesystem calls below so that they report errors here instead of throwing: the
   // child may close a descriptor between the listing and the reading of its link, which then
   // gives an empty path and is not counted.
   std::error_code ec;
   const std::string file = scratch.path("runs.txt");
   // A run of 200000 repetitions takes seconds; the signal comes as soon as
   // both files are open (as yet without a name), and so the signal is
   // caught.
   const auto open = [&](pid_t child) {
      int files = 0;
      // On Linux this directory has one symbolic link per open descriptor of the child. For a file
      // without a name the link still starts with the directory it was created in, so comparing
      // the beginning with the scratch path finds it.
      const std::string fds = "/proc/" + std::to_string(child) + "/fd";
      for (const auto& entry : std::filesystem::directory_iterator(fds, ec))
         if (std::filesystem::read_symlink(entry.path(), ec).string().rfind(scratch.path(), 0) == 0)
            ++files;
      // One file for --save and one for --svg. Signalling at the first of them could come before
      // the program is ready to catch it.
      return files == 2;
   };
   const ProgramRun run({VECSUM_REPORT, "--run", "2", "--repetitions", "200000", "--save", file,
                         "--svg", "chart.svg"},
                        "", scratch.path(), [&](pid_t child) {
                           waitFor([&] { return open(child); });
                           kill(child, SIGINT);
                        });
   // 128 + 2 for SIGINT, the same status as when runs were finished; the message and the empty
   // output tell the two cases apart.
   EXPECT_EQ(run.status, 130);
   EXPECT_EQ(run.out, "");
   EXPECT_EQ(Samples::withoutWarnings(run.err),
             "vecsum-report: interrupted by SIGINT: no run finished\n");
   // Neither destination may appear under its name, not even as an empty file, since no reading
   // was completed.
   EXPECT_FALSE(std::ifstream(file).good());
   EXPECT_FALSE(std::ifstream(scratch.path("chart.svg")).good());
}

TEST(VecsumReportFailures, ATerminalOnStandardInputGetsAHint) {
   // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
   // The other end can be opened only after grantpt and unlockpt have succeeded, so the order of
   // these steps is fixed.
   const int master = posix_openpt(O_RDWR | O_NOCTTY);
   ASSERT_GE(master, 0);
   ASSERT_EQ(grantpt(master), 0);
   ASSERT_EQ(unlockpt(master), 0);
   // ptsname returns a pointer to storage that a later call may overwrite; the string keeps a
   // copy.
   const std::string terminal = ptsname(master);
   // Without echo, so that nothing comes back that this side would have to
   // read; kept open until the program is done.
   const int slave = open(terminal.c_str(), O_RDWR | O_NOCTTY);
   ASSERT_GE(slave, 0);
   termios settings{};
   ASSERT_EQ(tcgetattr(slave, &settings), 0);
   // Only the echo is switched off. Line-by-line input stays as it was, and it is what turns the
   // byte \x04 into an end of input.
   settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);
   ASSERT_EQ(tcsetattr(slave, TCSANOW, &settings), 0);
   // A report typed at the terminal, then the end of input (Ctrl-D).
   const std::string typed = Samples::report(Samples::plain()) + "\x04";
   const ProgramRun run(
       shell("exec \"$0\" < \"$1\"", VECSUM_REPORT, {terminal}), "", ".", [&](pid_t) {
          // The typing happens in the callback, while the program is there to read it. A short
          // write would lose the closing Ctrl-D and leave the program waiting, so the full length
          // is checked.
          EXPECT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
       });
   close(slave);
   close(master);
   EXPECT_EQ(run.status, 0) << run.err;
   EXPECT_EQ(Samples::withoutWarnings(run.err),
             "vecsum-report: reading reports or saved readings from standard input (the "
             "terminal); end with Ctrl-D, or see --help\n");
   expectSummary(run.out);

   // No hint when standard input is not a terminal.
   const ProgramRun piped({VECSUM_REPORT}, Samples::report(Samples::plain()));
   // The same report through a plain pipe: the hint depends on what standard input is, not on the
   // missing file name.
   EXPECT_EQ(Samples::withoutWarnings(piped.err), "");
}

} // namespace
