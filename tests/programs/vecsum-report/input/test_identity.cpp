// What runs are and where they come from: labels, host, program file and
// source version in saved readings; runs of another label or program, and
// runs given twice, kept out of a pool; the warnings of runs taken.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "programs/vecsum-report/input/ReadingsReader.h"
#include "programs/vecsum-report/input/RunKeys.h"
#include "programs/vecsum-report/input/SavedReadings.h"
#include "programs/vecsum-report/runs/Context.h"
#include "tests/programs/vecsum-report/Draws.h"
#include "tests/programs/vecsum-report/Samples.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ScratchDirectory.h"

namespace {

using namespace vecsum;
using Command = std::vector<std::string>;

// Renders runs to the text of a saved file in memory. The tests edit its lines, write it to a
// scratch directory for the program, or read it back with Samples::readBack.
std::string saved(const std::vector<Readings>& runs) {
   std::ostringstream out;
   SavedReadings::write(out, runs);
   return out.str();
}

// A run that tells everything of where it comes from.
Readings named(Draws& draws, const std::string& label) {
   // The generator comes in by reference and moves on with each draw, so two calls give different
   // readings. The pooling tests rest on this: runs with equal start time and equal readings would
   // be refused as one run given twice.
   Readings run = draws.runs(1, 0.02).front();
   run.label = label;
   run.host = "bench-3";
   run.binary = "/home/me/build/bin/vecsum-report";
   run.binarySize = 461728;
   run.checksum = "fnv1a64:d54f3a1e207dab08";
   run.source = "v0.1-12-g1b46660-dirty";
   run.cpuClock = "process";
   run.tscMhz = 2596;
   return run;
}

// Writes two runs that differ in label, checks the raw text of the first block, then reads the
// text back. The later steps vary one thing at a time: lines left out, a label of "unknown", and a
// differing counter rate.
TEST(VecsumReportIdentity, TheNewContextLinesReadBackAndOldFilesStillLoad) {
   Draws draws(5);
   const std::vector<Readings> runs = {named(draws, "before the change"), named(draws, "after")};
   const std::string text = saved(runs);
   // One block per label, each with the eight lines after "taken".
   const std::vector<std::string> lines = Samples::lines(text);
   const std::vector<std::string> head(lines.begin() + 5, lines.begin() + 13);
   EXPECT_EQ(head, (std::vector<std::string>{
                       "label\tbefore the change", "host\tbench-3",
                       "binary\t/home/me/build/bin/vecsum-report", "binary_size\t461728",
                       "binary_checksum\tfnv1a64:d54f3a1e207dab08",
                       "source\tv0.1-12-g1b46660-dirty", "cpu_clock\tprocess", "tsc_mhz\t2596"}));
   // The magic text stands once in a block, so counting it counts the blocks. The origin lines
   // belong to a whole block, which is why two labels cannot share one.
   EXPECT_EQ(Samples::occurrences(text, SavedReadings::magic), 2u);
   const std::vector<Readings> read = Samples::readBack(text);
   // ASSERT rather than EXPECT, since the loop below indexes both runs and must not start with
   // fewer.
   ASSERT_EQ(read.size(), 2u);
   // Origin and readings are compared apart, so a failure tells whether the context lines or the
   // measurements were lost. Comparing by index also checks that the runs keep their order.
   for (int i = 0; i < 2; ++i) {
      EXPECT_TRUE(read[i].sameOrigin(runs[i])) << i;
      EXPECT_TRUE(read[i].sameReadings(runs[i])) << i;
   }

   // Some lines known, others not: only those known are written.
   Readings some = draws.runs(1, 0.02).front();
   some.host = "bench-3";
   some.source = "1b46660";
   const std::string partial = saved({some});
   // The searched text runs from "taken" to "repetitions" without a gap, so a line written for one
   // of the unknown keys, even an empty one, would break the match.
   EXPECT_NE(partial.find("\ntaken\t2024-01-02T03:04:05Z\nhost\tbench-3\nsource\t1b46660\n"
                          "repetitions\t1000\n"),
             std::string::npos)
       << partial;
   EXPECT_TRUE(Samples::readBack(partial).front().sameOrigin(some));

   // "unknown" reads as not known, as "taken" does.
   std::string unknown = text;
   // The 23 characters replaced are "label", a tab and the 17 of "before the change". Only the
   // first block is changed, hence the check of the front run.
   unknown.replace(unknown.find("label\tbefore the change"), 23, "label\tunknown");
   EXPECT_EQ(Samples::readBack(unknown).front().label, "");

   // Runs alike but for their counter's rate go into blocks of their own,
   // each with its rate.
   std::vector<Readings> rates = {named(draws, "x"), named(draws, "x")};
   // One MHz apart is enough: the rate is a line of the block, so runs of 2596 and 2597 in one
   // block would lose one of the two values.
   rates[1].tscMhz = 2597;
   const std::string twoRates = saved(rates);
   EXPECT_EQ(Samples::occurrences(twoRates, SavedReadings::magic), 2u);
   const std::vector<Readings> reread = Samples::readBack(twoRates);
   ASSERT_EQ(reread.size(), 2u);
   EXPECT_EQ(reread[0].tscMhz, 2596);
   EXPECT_EQ(reread[1].tscMhz, 2597);
}

// The saved readings of the documentation load; and the same readings as a
// file written before the eight origin lines after `taken` existed load too,
// each of those lines not known.
TEST(VecsumReportIdentity, SavedFilesOfTheDocumentationLoad) {
   // Counts the files that were found. Missing ones are skipped, so without the check after the
   // loop the test would pass even if it had loaded nothing.
   int loaded = 0;
   for (const char* name :
        {"vecsum-runs.txt", "style-runs.txt", "compare-gcc.txt", "compare-clang.txt"}) {
      const std::string path = std::string(VECSUM_DOCS) + "/" + name;
      if (!std::filesystem::exists(path))
         continue; // moved elsewhere by now
      const ProgramRun run({VECSUM_REPORT, path});
      EXPECT_EQ(run.status, 0) << name << ": " << run.err;
      EXPECT_NE(Samples::contextValue(run.out, "processor"), "unknown") << name;

      std::ifstream in(path);
      std::string line, old;
      const std::set<std::string> later = {"label",           "host",   "binary",    "binary_size",
                                           "binary_checksum", "source", "cpu_clock", "tsc_mhz"};
      // The key is the text before the first tab. In a line without a tab, find gives npos and
      // substr the whole line, so such lines are kept. getline takes the newline off, so it is put
      // back.
      while (std::getline(in, line))
         if (later.count(line.substr(0, line.find('\t'))) == 0)
            old += line + "\n";
      ScratchDirectory scratch;
      scratch.write("old.txt", old);
      // The third argument is the directory the program runs in, which is why the bare name
      // "old.txt" is found; the second is its standard input.
      const ProgramRun oldRun({VECSUM_REPORT, "old.txt"}, "", scratch.path());
      EXPECT_EQ(oldRun.status, 0) << name << ": " << oldRun.err;
      for (const char* key : {"label", "binary", "host"})
         EXPECT_EQ(Samples::contextValue(oldRun.out, key), "unknown") << name << ": " << key;
      // The processor is not among the eight keys taken out, so it must read the same from both
      // files. A difference would mean that dropping the origin lines had shifted the reading of
      // the others.
      EXPECT_EQ(Samples::contextValue(oldRun.out, "processor"),
                Samples::contextValue(run.out, "processor"))
          << name;
      ++loaded;
   }
   EXPECT_GT(loaded, 0) << "no saved readings left in " << VECSUM_DOCS;
}

// One bad context line and the message it must give. The error leaves out the place, "d.txt:6: ",
// which the test puts in front.
struct Damage {
   const char* name;
   const char* line; // put after "taken"
   const char* error;
};

// The origin lines are optional, so a known key with a bad value is told what that key needs,
// while an unknown key is taken for the next required line. That is why "colour" gives an error
// about "repetitions".
TEST(VecsumReportIdentity, WrongContextLinesAreNamedWithTheirLine) {
   const Damage damages[] = {
       {"an empty label", "label\t",
        "expected a line \"label\\t\" and a label of 1 to 64 characters without tabs, found "
        "\"label\\t\""},
       {"a label with a space in front", "label\t before",
        "expected a line \"label\\t\" and a label of 1 to 64 characters without tabs, found "
        "\"label\\t before\""},
       {"a size of no bytes", "binary_size\t0",
        "expected a line \"binary_size\\t\" and a whole number from 1 up, found "
        "\"binary_size\\t0\""},
       {"a checksum of another kind", "binary_checksum\tcrc32:1234abcd",
        "expected a line \"binary_checksum\\t\" and fnv1a64: and 16 hexadecimal digits, found "
        "\"binary_checksum\\tcrc32:1234abcd\""},
       {"a checksum in capitals", "binary_checksum\tfnv1a64:D54F3A1E207DAB08",
        "expected a line \"binary_checksum\\t\" and fnv1a64: and 16 hexadecimal digits, found "
        "\"binary_checksum\\tfnv1a64:D54F3A1E207DAB08\""},
       {"an empty host", "host\t", "expected a line \"host\\t\" and its value, found \"host\\t\""},
       {"a clock of another name", "cpu_clock\tuser",
        "expected a line \"cpu_clock\\t\" and the clock \"process\", found "
        "\"cpu_clock\\tuser\""},
       {"a counter rate of 0", "tsc_mhz\t0",
        "expected a line \"tsc_mhz\\t\" and a whole number from 1 up, found \"tsc_mhz\\t0\""},
       {"a counter rate in GHz", "tsc_mhz\t2.6",
        "expected a line \"tsc_mhz\\t\" and a whole number from 1 up, found "
        "\"tsc_mhz\\t2.6\""},
       {"an unknown key", "colour\tblue",
        "expected a line \"repetitions\\t\" and a whole number from 1 up, found "
        "\"colour\\tblue\""},
   };
   Draws draws(9);
   for (const Damage& damage : damages) {
      std::vector<std::string> lines = Samples::lines(saved(draws.runs(1, 0.02)));
      lines.insert(lines.begin() + 5, damage.line);
      std::istringstream in(Samples::joined(lines));
      std::vector<Readings> runs;
      const auto error = ReadingsReader().read(in, "d.txt", runs);
      ASSERT_TRUE(error) << damage.name;
      EXPECT_EQ(error->message(), std::string("d.txt:6: ") + damage.error) << damage.name;
      // A failed read must hand over no runs, so a caller cannot go on with part of a file.
      EXPECT_TRUE(runs.empty());
   }
   // Out of their order: the second is not where it belongs.
   std::vector<std::string> lines = Samples::lines(saved({named(draws, "x")}));
   std::swap(lines[5], lines[6]);
   std::istringstream in(Samples::joined(lines));
   std::vector<Readings> runs;
   const auto error = ReadingsReader().read(in, "d.txt", runs);
   ASSERT_TRUE(error);
   EXPECT_EQ(error->message(), "d.txt:7: expected a line \"repetitions\\t\" and a whole number "
                               "from 1 up, found \"label\\tx\"");
}

TEST(VecsumReportIdentity, APlainReportIsOfUnknownOrigin) {
   // Whatever built this reader: the report does not tell who measured it.
   const ProgramRun run({VECSUM_REPORT}, Samples::report(Samples::plain()));
   ASSERT_EQ(run.status, 0) << run.err;
   for (const char* key :
        {"processor", "compiler", "flags", "label", "host", "binary", "source", "taken"})
      EXPECT_EQ(Samples::contextValue(run.out, key), "unknown") << key;
   // Repetitions are the exception: a plain report does tell them, so they are not "unknown" here.
   EXPECT_EQ(Samples::contextValue(run.out, "repetitions"), "1000000");

   // Compared with runs that tell theirs, the difference is named.
   ScratchDirectory scratch;
   scratch.write("report.txt", Samples::report(Samples::plain()));
   scratch.write("saved.txt", saved(Draws(3).runs(4, 0.01)));
   const ProgramRun compared({VECSUM_REPORT, "compare", "report.txt", "saved.txt"}, "",
                             scratch.path());
   // Status 2 is a refusal. An unknown processor counts as a value of its own, so it differs from
   // "Test processor" instead of matching whatever it meets.
   EXPECT_EQ(compared.status, 2);
   // Only the first line of the errors is checked; what may follow it is left open.
   EXPECT_EQ(Samples::lines(compared.err).front(),
             "vecsum-report compare: BASE and NEW differ in processor: BASE \"unknown\", NEW "
             "\"Test processor\"; compare across it with --across processor");
}

// A run is recognised by its start time and readings, not by its file name. The refusal covers
// repeats within a file, between files, between standard input and a file, and between the two
// sides of compare, and --across does not lift it.
TEST(VecsumReportIdentity, ARunGivenTwiceIsRefused) {
   ScratchDirectory scratch;
   Draws draws(17);
   // Both files come from one generator, so b.txt and n.txt share no run and a case fails only for
   // the repeat it is meant to have.
   const std::string b = saved(draws.runs(3, 0.02)), n = saved(draws.runs(3, 0.02));
   scratch.write("b.txt", b);
   scratch.write("n.txt", n);
   scratch.write("twice.txt", n + n); // cat n.txt >> n2.txt
   scratch.write("report.txt", Samples::report(Samples::plain()));
   // The wording depends on where the copy was met. If both places are the same, as b.txt:9 twice,
   // the file itself was given twice; otherwise both places are named, as twice.txt:126 and
   // twice.txt:9.
   struct Case {
      Command arguments;
      const char* error;
   };
   // A block of 3 runs is 117 lines: its runs begin on lines 9, 45 and 81,
   // the copy's on 126, 162 and 198.
   const Case cases[] = {
       {{"b.txt", "b.txt"},
        "vecsum-report: b.txt:9: a run read twice (the same file given twice?); give every "
        "run once"},
       {{"twice.txt"},
        "vecsum-report: twice.txt:126: the run read at twice.txt:9 again (the same start time "
        "and readings); give every run once"},
       {{"n.txt", "twice.txt"},
        "vecsum-report: twice.txt:9: the run read at n.txt:9 again (the same start time and "
        "readings); give every run once"},
       {{"report.txt", "-"},
        "vecsum-report: standard input:1: the run read at report.txt:1 again (the same start "
        "time and readings); give every run once"},
       {{"compare", "b.txt", "twice.txt"},
        "vecsum-report compare: twice.txt:126: the run read at twice.txt:9 again (the same "
        "start time and readings); give every run once"},
       {{"compare", "b.txt", "b.txt"},
        "vecsum-report compare: b.txt:9: a run read twice (the same file given twice?); give "
        "every run once"},
       {{"compare", "n.txt", "twice.txt"},
        "vecsum-report compare: twice.txt:9: the run read at n.txt:9 again (the same start time "
        "and readings); give every run once"},
       {{"compare", "--across", "label,binary", "twice.txt", "b.txt"},
        "vecsum-report compare: twice.txt:126: the run read at twice.txt:9 again (the same "
        "start time and readings); give every run once"},
   };
   for (const Case& c : cases) {
      Command command = {VECSUM_REPORT};
      command.insert(command.end(), c.arguments.begin(), c.arguments.end());
      // The same report goes to standard input in each case, but only the case with "-" asks for
      // it. Its repeat is then found at "standard input:1".
      const ProgramRun run(command, Samples::report(Samples::plain()), scratch.path());
      EXPECT_EQ(run.status, 2) << c.error;
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, std::string(c.error) + "\n");
   }
   // Runs alike but taken apart are pooled: the same readings at another
   // time, or another run at the same time.
   Readings run = draws.runs(1, 0.02).front(), later = run, other = draws.runs(1, 0.02).front();
   // The drawn runs start at 03:04:05, so this one is a second later with the readings of the
   // first. The other has the first's start time but its own readings. Neither half alone makes a
   // run a repeat, so three are counted.
   later.taken = "2024-01-02T03:04:06Z";
   scratch.write("apart.txt", saved({run, later, other}));
   const ProgramRun apart({VECSUM_REPORT, "apart.txt"}, "", scratch.path());
   EXPECT_EQ(apart.status, 0) << apart.err;
   EXPECT_EQ(Samples::contextValue(apart.out, "runs"), "3");
}

// Takes label and binary in turn through four uses: a summary refused, a summary pooled with
// --across, a comparison whose sides differ in the key, and a comparison with one side mixed,
// first refused and then pooled.
TEST(VecsumReportIdentity, RunsOfAnotherLabelOrBinaryArePooledOnlyAcrossThem) {
   ScratchDirectory scratch;
   Draws draws(23);
   // One key that keeps runs apart. The change turns a "before" run into one of the second kind;
   // first and second are the values as the program prints them, which for a binary join path,
   // size and checksum.
   struct Key {
      const char* key;
      // A plain function pointer is enough because the lambdas in the table capture nothing.
      void (*change)(Readings&);
      const char* first;
      const char* second;
   };
   const Key keys[] = {
       {"label", [](Readings& r) { r.label = "after"; }, "before", "after"},
       {"binary", [](Readings& r) { r.checksum = "fnv1a64:0000000000000001"; },
        "/home/me/build/bin/vecsum-report (461728 bytes, fnv1a64:d54f3a1e207dab08)",
        "/home/me/build/bin/vecsum-report (461728 bytes, fnv1a64:0000000000000001)"},
   };
   for (const Key& key : keys) {
      std::vector<Readings> first, second;
      // Every run is drawn anew, so the two groups differ in the key and share no run. Four runs a
      // side is the least with which compare gives a cell a verdict.
      for (int i = 0; i < 4; ++i) {
         first.push_back(named(draws, "before"));
         second.push_back(named(draws, "before"));
         key.change(second.back());
      }
      scratch.write("first.txt", saved(first));
      scratch.write("second.txt", saved(second));
      // Holds the four runs of each kind, for use as a BASE that is not of one origin.
      std::vector<Readings> mixed = first;
      mixed.insert(mixed.end(), second.begin(), second.end());
      scratch.write("mixed.txt", saved(mixed));

      // The summary: refused, or pooled when --across names the key.
      const ProgramRun refused({VECSUM_REPORT, "first.txt", "second.txt"}, "", scratch.path());
      EXPECT_EQ(refused.status, 2) << key.key;
      EXPECT_EQ(refused.out, "");
      EXPECT_EQ(refused.err, std::string("vecsum-report: the runs differ in ") + key.key + ": \"" +
                                 key.first + "\" and \"" + key.second +
                                 "\"; summarise them apart, or compare them with vecsum-report "
                                 "compare, or pool them with --across " +
                                 key.key + "\n");
      const ProgramRun pooled({VECSUM_REPORT, "--across", key.key, "first.txt", "second.txt"}, "",
                              scratch.path());
      EXPECT_EQ(pooled.status, 0) << pooled.err;
      // The four runs of each file together. The context line then shows both values, joined by ";
      // " in the order the files were given.
      EXPECT_EQ(Samples::contextValue(pooled.out, "runs"), "8");
      EXPECT_EQ(Samples::contextValue(pooled.out, key.key),
                std::string(key.first) + "; " + key.second);

      // compare: the two sides may differ in it, that is what is compared...
      const ProgramRun compared({VECSUM_REPORT, "compare", "first.txt", "second.txt"}, "",
                                scratch.path());
      EXPECT_EQ(compared.status, 0) << compared.err;
      // In compare the key is reported per side, under "base_" and "new_", so a difference between
      // the sides stays visible without --across.
      EXPECT_EQ(Samples::contextValue(compared.out, std::string("base_") + key.key), key.first);
      EXPECT_EQ(Samples::contextValue(compared.out, std::string("new_") + key.key), key.second);
      // ...but one side is not pooled from both unless told.
      const ProgramRun side({VECSUM_REPORT, "compare", "mixed.txt", "second.txt"}, "",
                            scratch.path());
      EXPECT_EQ(side.status, 2);
      EXPECT_EQ(side.err, std::string("vecsum-report compare: the runs of BASE (mixed.txt) "
                                      "differ in ") +
                              key.key + ": \"" + key.first + "\" and \"" + key.second +
                              "\"; pool them with --across " + key.key + "\n");
      // New runs of the second kind are needed here. mixed.txt already holds the runs of
      // second.txt, so with --across lifting the first refusal, giving second.txt as NEW would be
      // refused as runs read twice.
      std::vector<Readings> third;
      for (int i = 0; i < 4; ++i) {
         third.push_back(named(draws, "before"));
         key.change(third.back());
      }
      scratch.write("third.txt", saved(third));
      const ProgramRun sideAcross(
          {VECSUM_REPORT, "compare", "--across", key.key, "mixed.txt", "third.txt"}, "",
          scratch.path());
      EXPECT_EQ(sideAcross.status, 0) << sideAcross.err;
      // Four "before" runs and four changed ones, now pooled on the BASE side.
      EXPECT_EQ(Samples::contextValue(sideAcross.out, "base_runs"), "8");
   }

   // A binary is its contents: the same file at another path is the same.
   std::vector<Readings> copied;
   // Size and checksum stay as named() sets them and only the path differs. The two runs must
   // therefore pool without --across.
   for (int i = 0; i < 2; ++i) {
      copied.push_back(named(draws, "before"));
      copied.back().binary = i == 0 ? "/a/vecsum-report" : "/b/vecsum-report";
   }
   scratch.write("copied.txt", saved(copied));
   const ProgramRun copies({VECSUM_REPORT, "copied.txt"}, "", scratch.path());
   EXPECT_EQ(copies.status, 0) << copies.err;
}

// Checks the exact message for labels and options that are refused. The test creates none of the
// files or builds its cases name, so a complaint about one of those would mean that the options
// were checked too late.
TEST(VecsumReportIdentity, LabelsOnTheCommandLine) {
   struct Case {
      Command arguments;
      const char* error; // after "PROGRAM: ", before "; try --help"
   };
   // Stands in the messages wherever a case writes RULE, so a change of the wording is made in one
   // place.
   const std::string rule = "a name of 1 to 64 characters of UTF-8, without tabs or other "
                            "control characters, spaces at its ends or the word unknown";
   // The byte cases cover a lead byte without its continuation, an encoded surrogate, an overlong
   // form and a value above U+10FFFF. A label of 65 characters is quoted cut short, with the
   // ellipsis after the closing quote. Some literals are split in two because a hex escape takes
   // in all hex digits that follow: unsplit, the "def" after \xae would become part of the escape.
   const Case cases[] = {
       {{"--run", "1", "--label", "unknown"}, "--label needs RULE, found \"unknown\""},
       {{"--run", "1", "--label", "a\tb"}, "--label needs RULE, found \"a\\tb\""},
       {{"--run", "1", "--label", " a"}, "--label needs RULE, found \" a\""},
       {{"--run", "1", "--label", std::string(65, 'x')},
        "--label needs RULE, found \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\"…"},
       {{"--run", "1", "--label", std::string(32, 'x') + "\x7f"},
        "--label needs RULE, found \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\\x7f\""},
       {{"--run", "1", "--label="}, "--label needs a name, found \"\""},
       // Bytes that are no UTF-8, and characters that would reorder a line,
       // shown escaped.
       {{"--run", "1", "--label", "x\xffy"}, "--label needs RULE, found \"x\\xffy\""},
       {{"--run", "1", "--label", "\xff\xfe"}, "--label needs RULE, found \"\\xff\\xfe\""},
       {{"--run", "1", "--label", "\xc3\x28"}, "--label needs RULE, found \"\\xc3(\""},
       {{"--run", "1", "--label", "a\xed\xa0\x80"},
        "--label needs RULE, found \"a\\xed\\xa0\\x80\""},
       {{"--run", "1", "--label", "\xc0\xaf"}, "--label needs RULE, found \"\\xc0\\xaf\""},
       {{"--run", "1", "--label",
         "abc\xe2\x80\xae"
         "def"},
        "--label needs RULE, found \"abc\\u202edef\""},
       {{"--run", "1", "--label",
         "a\xc2\x85"
         "b"},
        "--label needs RULE, found \"a\\x85b\""},
       {{"compare", "--run", "4", "--base", "x", "--new", "y", "--base-label", "\xf4\x90\x80\x80"},
        "--base-label needs RULE, found \"\\xf4\\x90\\x80\\x80\""},
       {{"--label", "x", "b.txt"}, "--label goes with --run"},
       {{"--across", "labels", "b.txt"},
        "--across needs one or more of processor, compiler, flags, repetitions, label or "
        "binary, separated by commas, found \"labels\""},
       {{"compare", "--run", "4", "--base", "x", "--new", "y", "--new-label", "a\nb"},
        "--new-label needs RULE, found \"a\\nb\""},
       {{"compare", "--base-label", "x", "b.txt", "n.txt"}, "--base-label goes with --run"},
   };
   for (const Case& c : cases) {
      Command command = {VECSUM_REPORT};
      command.insert(command.end(), c.arguments.begin(), c.arguments.end());
      const ProgramRun run(command);
      std::string error = c.error;
      // A message without RULE, such as "--label needs a name" for an empty value, is compared as
      // it stands.
      if (error.find("RULE") != std::string::npos)
         error.replace(error.find("RULE"), 4, rule);
      // The first argument decides which name the program gives itself in front of its errors.
      const std::string program =
          c.arguments[0] == "compare" ? "vecsum-report compare: " : "vecsum-report: ";
      EXPECT_EQ(run.status, 2) << c.error;
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, program + error + "; try --help\n");
   }
}

TEST(VecsumReportIdentity, ALabelIsAShortLineOfText) {
   std::string longest;
   for (int i = 0; i < 64; ++i)
      longest += "é"; // 64 characters of two bytes each
   // The longest label has 64 characters but 128 bytes, so it passes only if characters are
   // counted. Spaces are fine inside a label, as in "before the change".
   for (const std::string& good : {std::string("a"), std::string("before the change"),
                                   std::string("v1.2, -O2 /tmp"), longest})
      EXPECT_TRUE(Readings::isLabel(good)) << good;
   // Adding one "e" to the longest label makes 65 characters, just over the limit, as 65 plain
   // letters are. The others fail for being empty, the reserved word, a space at an end or a
   // control character.
   for (const std::string& bad : {std::string(), std::string("unknown"), std::string(" a"),
                                  std::string("a "), std::string("a\tb"), std::string("a\rb"),
                                  std::string("a\x7f"), longest + "e", std::string(65, 'x')})
      EXPECT_FALSE(Readings::isLabel(bad)) << bad;
}

// Makes a real run and reads back what it saved. The expected values are worked out in the test
// process, which sees the same host and the same program file.
TEST(VecsumReportIdentity, RunsTakenHereTellWhoTookThem) {
   ScratchDirectory scratch;
   const ProgramRun run({VECSUM_REPORT, "--run", "1", "--repetitions", "10", "--label",
                         "déjà vu, 2nd try", "--save", "runs.txt"},
                        "", scratch.path());
   ASSERT_EQ(run.status, 0) << run.err;
   const std::vector<Readings> runs = Samples::readBack(scratch.read("runs.txt"));
   ASSERT_EQ(runs.size(), 1u);
   EXPECT_EQ(runs[0].label, "déjà vu, 2nd try");
   EXPECT_EQ(runs[0].host, Context::host());
   // The program file that measured, by its contents.
   const Context::Binary binary = Context::binary(VECSUM_REPORT);
   // The saved path is the canonical one, absolute and with symbolic links resolved, so
   // VECSUM_REPORT has to be resolved before comparing.
   EXPECT_EQ(runs[0].binary, std::filesystem::canonical(VECSUM_REPORT).string());
   EXPECT_EQ(runs[0].binarySize, static_cast<long>(std::filesystem::file_size(VECSUM_REPORT)));
   EXPECT_EQ(runs[0].checksum, binary.checksum);
   EXPECT_TRUE(SavedReadings::isChecksum(runs[0].checksum)) << runs[0].checksum;
   EXPECT_EQ(Samples::contextValue(run.out, "label"), "déjà vu, 2nd try");
   // The source version: git describe of this checkout, or unknown.
   const std::string source = Samples::contextValue(run.out, "source");
   // Whether a version is found depends on the checkout, so either outcome passes. The two forms
   // must agree, though: an empty source in the run shows as "unknown" in the output.
   EXPECT_EQ(source == "unknown", runs[0].source.empty()) << source;
   EXPECT_FALSE(source.empty());
}

// The test of a real run compares its saved checksum with Context::binary and would not notice if
// both used another hash. These known values tie the result to 64-bit FNV-1a and to the "fnv1a64:"
// form.
TEST(VecsumReportIdentity, TheChecksumIsFnv1aOfTheContents) {
   ScratchDirectory scratch;
   // FNV-1a of "a" (64 bits): af63dc4c8601ec8c.
   const std::string path = scratch.write("a", "a");
   const Context::Binary a = Context::binary(path);
   EXPECT_EQ(a.checksum, "fnv1a64:af63dc4c8601ec8c");
   EXPECT_EQ(a.size, 1);
   EXPECT_EQ(a.path, std::filesystem::canonical(path).string());
   // "foobar": 85944171f73967e8.
   EXPECT_EQ(Context::binary(scratch.write("f", "foobar")).checksum, "fnv1a64:85944171f73967e8");
   // A file that is not there, or empty, is not known.
   EXPECT_EQ(Context::binary(scratch.path("none")).checksum, "");
   // Size 0 stands for not known. A saved file could not hold it anyway, as "binary_size" must be
   // a whole number from 1 up.
   EXPECT_EQ(Context::binary(scratch.write("empty", "")).size, 0);
}

// Two shell scripts play the builds and hand over runs without host or binary. What the saved
// sides tell of these must therefore have been filled in by the comparing program.
TEST(VecsumReportIdentity, CompareRunLabelsEachSideAndTellsOldChildrenTheirBinary) {
   ScratchDirectory scratch;
   Draws draws(41);
   // Stand-ins for two builds that save no host or binary, as builds before
   // these lines did: each call writes a run of its own (and --version is
   // answered as vecsum-report does).
   for (const char* name : {"base", "new"}) {
      // The script keeps its call number in a file, since each call is a new process. On the first
      // call there is no base.count, so cat fails, echo gives 0 and n becomes 1. A --version call
      // leaves before this and does not use up a number.
      std::string body = "#!/bin/sh\n[ \"$1\" = --version ] && { echo 'vecsum-report 0.1.0'; exit "
                         "0; }\nn=$(( $(cat " +
                         std::string(name) + ".count 2>/dev/null || echo 0) + 1 ))\necho $n > " +
                         name + ".count\n";
      // One file for each of the four calls that --run 4 makes to a side, each with a different
      // run. A fifth call would find no file, and cat would fail.
      for (int call = 1; call <= 4; ++call)
         scratch.write(std::string(name) + std::to_string(call) + ".txt",
                       saved(draws.runs(1, 0.01, -1, -1, -1, 1, false, 7)));
      // The run goes to descriptor 3, where the comparing program collects it. On call 2 the
      // script "base" sends base2.txt.
      body += "cat " + std::string(name) + "$n.txt >&3\n";
      // The scripts are started as ./base and ./new, so they need the execute permission.
      chmod(scratch.write(name, body).c_str(), 0755);
   }
   const ProgramRun run({VECSUM_REPORT, "compare", "--run", "4", "--repetitions", "7", "--base",
                         "./base", "--new", "./new", "--base-label", "before", "--new-label",
                         "after", "--save-base", "b.txt", "--save-new", "n.txt"},
                        "", scratch.path());
   ASSERT_EQ(run.status, 0) << run.err;
   EXPECT_EQ(Samples::contextValue(run.out, "base_label"), "before");
   EXPECT_EQ(Samples::contextValue(run.out, "new_label"), "after");
   const char* const names[] = {"base", "new"};
   const char* const files[] = {"b.txt", "n.txt"};
   const char* const labels[] = {"before", "after"};
   for (int side = 0; side < 2; ++side) {
      const std::vector<Readings> runs = Samples::readBack(scratch.read(files[side]));
      ASSERT_EQ(runs.size(), 4u);
      // The expected binary is the script itself. The two scripts contain their own names, so
      // their contents and checksums differ between the sides.
      const Context::Binary program = Context::binary(scratch.path(names[side]));
      for (const Readings& r : runs) {
         EXPECT_EQ(r.label, labels[side]);
         EXPECT_EQ(r.host, Context::host());
         EXPECT_EQ(r.binary, program.path);
         EXPECT_EQ(r.checksum, program.checksum);
      }
   }
   // The saved sides compare again as they are.
   const ProgramRun again({VECSUM_REPORT, "compare", "b.txt", "n.txt"}, "", scratch.path());
   EXPECT_EQ(again.status, 0) << again.err;
   // And are not pooled with each other by mistake.
   const ProgramRun pooled({VECSUM_REPORT, "b.txt", "n.txt"}, "", scratch.path());
   // The sides differ in binary as well as label, but the label is named first. rfind with
   // position 0 tests only how the message begins.
   EXPECT_EQ(pooled.status, 2);
   EXPECT_EQ(
       pooled.err.rfind("vecsum-report: the runs differ in label: \"before\" and \"after\"", 0), 0u)
       << pooled.err;
}

// The context lines "# warning_KEY: TEXT" of an output, their TEXT.
std::vector<std::string> warningLines(const std::string& out) {
   // rfind at position 0 keeps lines that start with "# warning_". The text begins two characters
   // after the first ": " is found, so "# warning_runs: few" gives "few".
   std::vector<std::string> found;
   for (const std::string& line : Samples::lines(out))
      if (line.rfind("# warning_", 0) == 0)
         found.push_back(line.substr(line.find(": ") + 2));
   return found;
}

TEST(VecsumReportWarnings, RunsTakenWarnOnStandardErrorWithoutATerminal) {
   // Standard input, output and error are files here, as in CI.
   const ProgramRun run({VECSUM_REPORT, "--run", "1", "--repetitions", "10"});
   ASSERT_EQ(run.status, 0) << run.err;
   const std::vector<std::string> warned = Samples::warnings(run.err);
   // One run is too few for an interval, whatever the machine.
   ASSERT_FALSE(warned.empty());
   // The warning about the number of runs comes after those about the machine, so it is last
   // however many of those there are.
   EXPECT_EQ(warned.back(), "1 run: the style ratios have an interval from 6 runs on");
   // Every warning on standard error is in the output, in the same order.
   EXPECT_EQ(warningLines(run.out), warned);
   // Nothing but warnings may be on standard error when a run succeeds.
   EXPECT_EQ(Samples::withoutWarnings(run.err), "");
   // The machine's warnings are those of its notes.
   for (const char* key : {"governor", "boost", "load", "pinned"}) {
      const std::string note = Samples::contextValue(run.out, std::string("warning_") + key);
      // "(none)" is what contextValue gives for a key without a line, here a machine with nothing
      // to warn of under that key.
      if (note != "(none)") {
         EXPECT_NE(run.err.find("vecsum-report: warning: " + note + "\n"), std::string::npos);
      }
   }

   // A child of compare --run leaves them to its parent.
   const ProgramRun child({"/bin/sh", "-c",
                           "VECSUM_REPORT_CHILD=1 exec \"$0\" --run 1 "
                           "--repetitions 10",
                           VECSUM_REPORT});
   // The shell gets the program's path as $0 and exec replaces the shell with it, so status and
   // output are the program's own. VECSUM_REPORT_CHILD is what keeps it silent on standard error.
   ASSERT_EQ(child.status, 0) << child.err;
   EXPECT_EQ(child.err, "");
   EXPECT_FALSE(warningLines(child.out).empty()) << "the output keeps them";

   // Summaries of files warn in their output only.
   const ProgramRun files({VECSUM_REPORT}, Samples::report(Samples::plain()));
   ASSERT_EQ(files.status, 0) << files.err;
   EXPECT_EQ(files.err, "");
   EXPECT_EQ(warningLines(files.out),
             std::vector<std::string>{"1 run: the style ratios have an interval from 6 runs on"});
}

TEST(VecsumReportWarnings, CompareRunWarnsOnceForAllItsChildren) {
   ScratchDirectory scratch;
   const ProgramRun run({VECSUM_REPORT, "compare", "--run", "4", "--repetitions", "10", "--base",
                         VECSUM_REPORT, "--new", VECSUM_REPORT},
                        "", scratch.path());
   ASSERT_EQ(run.status, 0) << run.err;
   // Each once, from the parent, though eight children ran; whatever this
   // machine warns of (it may be quiet, pinned and steady).
   const std::vector<std::string> warned = Samples::warnings(run.err);
   // The newline is part of the search, so a warning is not also counted where a longer one starts
   // with the same words.
   for (const std::string& warning : warned)
      EXPECT_EQ(Samples::occurrences(run.err, warning + "\n"), 1u) << warning;
   // A warning let through by a child would begin with "vecsum-report: ", without "compare", and
   // fail here.
   for (const std::string& line : Samples::lines(run.err))
      EXPECT_EQ(line.rfind("vecsum-report compare: ", 0), 0u) << line;
   EXPECT_EQ(warningLines(run.out), warned);

   // Noisy cells, and too few runs, are named too.
   Draws draws(61);
   // The spread is 0.2, against 0.01 or 0.02 in the other tests, so that cells pass the 5% limit.
   // Five runs a side are above the least of four, so noise is warned of and the number of runs is
   // not.
   scratch.write("b.txt", saved(draws.runs(5, 0.2)));
   scratch.write("n.txt", saved(draws.runs(5, 0.2)));
   const ProgramRun noisy({VECSUM_REPORT, "compare", "b.txt", "n.txt"}, "", scratch.path());
   ASSERT_EQ(noisy.status, 0) << noisy.err;
   const std::string note = Samples::contextValue(noisy.out, "warning_noisy");
   // The search starts after the count of noisy cells, so that number, which depends on the draws,
   // is not fixed by the test.
   EXPECT_NE(note.find(" of 36 cells are noisy: the cycles per element of BASE or NEW stray by "
                       "more than 5% from the median"),
             std::string::npos)
       << note;
   EXPECT_EQ(Samples::contextValue(noisy.out, "warning_runs"), "(none)");
   // Three runs are one below the least of four. One short side is enough for the warning, which
   // still gives the count of both.
   scratch.write("few.txt", saved(draws.runs(3, 0.2)));
   const ProgramRun few({VECSUM_REPORT, "compare", "b.txt", "few.txt"}, "", scratch.path());
   ASSERT_EQ(few.status, 0) << few.err;
   EXPECT_EQ(few.err, "") << "read from files: in the output only";
   EXPECT_EQ(Samples::contextValue(few.out, "warning_runs"),
             "BASE has 5 runs and NEW 3: a cell needs at least 4 runs a side for a verdict");
}

} // namespace
