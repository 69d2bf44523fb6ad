// The inputs of vecsum-report: reports of vecsum-bench and saved readings,
// whole and damaged.
#include <gtest/gtest.h>

#include <cctype>
#include <cfloat>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "programs/common/Format.h"
#include "programs/common/Layout.h"
#include "programs/vecsum-report/input/ReadingsReader.h"
#include "programs/vecsum-report/input/SavedReadings.h"
#include "programs/vecsum-report/input/SavedText.h"
#include "tests/programs/vecsum-report/Samples.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ScratchDirectory.h"

namespace {

using namespace vecsum;
using Lines = std::vector<std::string>;

// Two different result tables are printed as reports one after the other, without an empty line
// between them, and read back as two runs. What is tested is the printed text: the report rounds,
// so the values come back rounded too.
TEST(VecsumReportInput, ReportsOfTheBenchmarkReadBackAsTheirPrintedCells) {
   // Readings of every magnitude that a run gives, none of them round.
   BenchmarkResults first{}, second{};
   // Both values go on growing across the two results, so the 72 cells differ. The last cycles
   // value comes to about 1.83e19, just under 2^64 - 1, and the last time to about 8.5e6 seconds,
   // well under a year. A larger factor or starting value could push a cell out of the accepted
   // range and make the read fail.
   long double cycles = 123.456789L, seconds = 0.000123456789L;
   for (BenchmarkResults* results : {&first, &second})
      for (int sum = 0; sum < Layout::sumCount; ++sum)
         for (int style = 0; style < Layout::styleCount; ++style)
            for (int size = 0; size < Layout::sizeCount; ++size) {
               results->cycles[sum][style][size] = cycles *= 1.7318L;
               results->cpuTime[sum][style][size] = seconds *= 1.4142L;
            }
   std::istringstream in(Samples::report(first) + Samples::report(second));

   std::vector<Readings> runs;
   const auto error = ReadingsReader().read(in, "two.txt", runs);
   ASSERT_FALSE(error) << error->message();
   ASSERT_EQ(runs.size(), 2u);
   const BenchmarkResults* taken[2] = {&first, &second};
   for (int run = 0; run < 2; ++run) {
      // No line of a report holds a repetition count, so this number comes from the reader and not
      // from the text.
      EXPECT_EQ(runs[run].repetitions, 1000000);
      // A report tells nothing of where it was taken.
      for (const std::string* unknown :
           {&runs[run].processor, &runs[run].compiler, &runs[run].flags, &runs[run].taken,
            &runs[run].label, &runs[run].host, &runs[run].binary, &runs[run].checksum,
            &runs[run].source})
         EXPECT_EQ(*unknown, "");
      EXPECT_EQ(runs[run].binarySize, 0);
      // The origin is the name given to read() and the line on which the report starts, counted
      // through the whole stream.
      EXPECT_EQ(runs[run].where, run == 0 ? "two.txt:1" : "two.txt:26");
      for (int sum = 0; sum < Layout::sumCount; ++sum)
         for (int style = 0; style < Layout::styleCount; ++style)
            for (int size = 0; size < Layout::sizeCount; ++size) {
               const long double cycles = taken[run]->cycles[sum][style][size];
               const long double seconds = taken[run]->cpuTime[sum][style][size];
               // The expected value takes the same way through text as the reading did. A value
               // near 213.8, printed at precision 2, stands for 210, so comparing with the number
               // before printing would fail. Since both sides parse the same text, exact equality
               // is right here.
               EXPECT_EQ(runs[run].results.cycles[sum][style][size],
                         std::strtold(Format::cell(cycles).c_str(), nullptr));
               EXPECT_EQ(runs[run].results.cpuTime[sum][style][size],
                         std::strtold(Format::cell(seconds).c_str(), nullptr));
            }
   }
}

// The first report is whole and the second ends after its title, so the error comes when one run
// has already been read in full. The caller must not see that run: reading is all or nothing.
TEST(VecsumReportInput, AnErrorLeavesTheRunsAsTheyWere) {
   std::istringstream in(Samples::report(Samples::plain()) + "CPU cycles\n");
   // One run stands in the vector beforehand, so the size tells the outcomes apart: 2 would mean
   // that the good report was added, 0 that the vector was cleared.
   std::vector<Readings> runs(1);
   EXPECT_TRUE(ReadingsReader().read(in, "x", runs));
   EXPECT_EQ(runs.size(), 1u);
}

TEST(VecsumReportInput, SavedReadingsReadBackBitForBit) {
   // Values whose last bits a short decimal would lose: whole numbers of
   // cycles up to the largest count of the time-stamp counter, and seconds.
   const long double cycles[] = {
       18446744073709551615.0L, 0x1p63L + 1, 12345678901.0L, 1, 2, 9007199254740993.0L, 3};
   // 1 + 2^-63 differs from 1 in the last bit of a 64-bit significand, and 0.1 widened from double
   // is not the same number as 0.1L. 1e-300 divided by 3 is still above the smallest normal
   // double, so the reader accepts it.
   const long double seconds[] = {
       1.0L / 3, 1 + 0x1p-63L, static_cast<long double>(0.1), 2.5e-7L, 0, 123456.789L, 1e-300L};
   // The runs start with the same origin. The different time set on the next line keeps them from
   // sharing one block.
   std::vector<Readings> runs(2, Samples::perElement(7, 1, 1));
   runs[1].taken = "2024-02-03T04:05:06Z"; // a second block
   int next = 0;
   for (Readings& run : runs)
      for (int sum = 0; sum < Layout::sumCount; ++sum)
         for (int style = 0; style < Layout::styleCount; ++style)
            for (int size = 0; size < Layout::sizeCount; ++size) {
               // Both statements must use the same index, so next moves on in the second one. With
               // 36 cells a run and 7 values, the second run starts at index 1 and not 0, and its
               // cells differ from those of the first run. Dividing by the style gives further bit
               // patterns, above all the division by 3.
               run.results.cycles[sum][style][size] = cycles[next % 7];
               run.results.cpuTime[sum][style][size] = seconds[next++ % 7] / (style + 1);
            }
   std::ostringstream out;
   SavedReadings::write(out, runs);
   std::istringstream in(out.str());
   std::vector<Readings> read;
   const auto error = ReadingsReader().read(in, "saved.txt", read);
   ASSERT_FALSE(error) << error->message();
   ASSERT_EQ(read.size(), 2u);
   for (int run = 0; run < 2; ++run) {
      // The cells are compared below. This compares what the run says of itself, such as the time
      // that tells the two blocks apart.
      EXPECT_TRUE(read[run].sameOrigin(runs[run]));
      for (int sum = 0; sum < Layout::sumCount; ++sum)
         for (int style = 0; style < Layout::styleCount; ++style)
            for (int size = 0; size < Layout::sizeCount; ++size) {
               EXPECT_EQ(read[run].results.cycles[sum][style][size],
                         runs[run].results.cycles[sum][style][size]);
               EXPECT_EQ(read[run].results.cpuTime[sum][style][size],
                         runs[run].results.cpuTime[sum][style][size]);
            }
   }
   // A block has 8 lines before its cells, 36 cells and the line "end", 45 in all. Two runs in one
   // shared block would give 8 + 72 + 1 = 81 lines, not 90.
   EXPECT_EQ(Samples::lines(out.str()).size(), 2 * (8 + 36 + 1u));
}

// The texts of the origin keep their bytes through saving and reading:
// line ends, tabs and backslashes in a host name or a path, bytes that are
// no UTF-8 in the name of the processor or a label read from a file. Every
// field stays on its line.
TEST(VecsumReportInput, OriginTextsKeepTheirExactBytes) {
   Readings run = Samples::perElement(7, 1, 1);
   // Four ways to be invalid UTF-8: bytes that never occur in it, a lead byte followed by an
   // ordinary character, an encoded surrogate, and an overlong form. None of them may be replaced
   // or dropped on the way.
   run.processor = "AMD \xff\xfe EPYC \xc3\x28 \xed\xa0\x80 \xc0\xaf";
   // The backslash belongs to the text. Written without doubling, it would look like an escape
   // when read back.
   run.compiler = "GNU\\12";
   run.flags = "-O3\r\n-g";
   run.label = "x\xffy";
   run.host = "a\nb\tc";
   run.binary = "/tmp/dir\twith\nbreaks\\x41/vecsum-report\x7f";
   // The text starts with a control byte, which the reader refuses when it stands raw in a line,
   // and ends with a backslash directly before the line end.
   run.source = "\x01"
                "xyz\\";
   std::ostringstream out;
   SavedReadings::write(out, {run});
   const Lines lines = Samples::lines(out.str());
   // The label, host, binary and source bring the 8 lines before the cells to 12. A line end
   // written raw from the flags, the host or the binary would raise the count.
   EXPECT_EQ(lines.size(), 12 + 36 + 1u) << out.str();
   // In a block without these extra texts index 6 is the line of runs, so the added lines stand
   // before it.
   EXPECT_EQ(lines[6], "host\ta\\nb\\tc");
   EXPECT_EQ(lines[7], "binary\t/tmp/dir\\twith\\nbreaks\\\\x41/vecsum-report\\x7f");
   std::istringstream in(out.str());
   std::vector<Readings> read;
   const auto error = ReadingsReader().read(in, "bytes.txt", read);
   ASSERT_FALSE(error) << error->message();
   ASSERT_EQ(read.size(), 1u);
   EXPECT_TRUE(read[0].sameOrigin(run));
   // These two hold the hardest bytes and are compared by themselves, so that a failure shows the
   // text that changed and not just that the origins differ.
   EXPECT_EQ(read[0].binary, run.binary);
   EXPECT_EQ(read[0].processor, run.processor);
}

TEST(VecsumReportInput, SavedTextEscapesExactlyWhatWouldBreakALine) {
   // Each pair is checked in both directions. The text \x41 gets its backslash doubled, so it
   // decodes to the same four characters and not to "A". In the pair with 0xc3 and a parenthesis
   // the lead byte alone is escaped and the parenthesis stands. The NUL is built with a length,
   // because a plain literal would end at it.
   const struct {
      std::string bytes;
      std::string saved;
   } cases[] = {
       {"bench-3", "bench-3"},
       {"caf\xc3\xa9 \xe2\x80\xae", "caf\xc3\xa9 \xe2\x80\xae"}, // valid UTF-8 stands
       {"a\tb\nc\rd\\e", "a\\tb\\nc\\rd\\\\e"},
       {"\x01\x7f\xff", "\\x01\\x7f\\xff"},
       {"\\x41", "\\\\x41"},
       {"\xc3(", "\\xc3("},
       {std::string(1, '\0'), "\\x00"},
   };
   for (const auto& c : cases) {
      EXPECT_EQ(SavedText::encoded(c.bytes), c.saved);
      EXPECT_EQ(SavedText::decoded(c.saved), c.bytes);
   }
   // Refused are a backslash with nothing after it, an unknown letter, and \x with fewer than two
   // hexadecimal digits. Upper-case digits are refused as well: encoded() writes lower case, so a
   // byte has one escaped spelling.
   for (const char* wrong : {"\\", "a\\", "\\q", "\\x4", "\\x4G", "\\xAB", "\\u0041"})
      EXPECT_FALSE(SavedText::decoded(wrong)) << wrong;
   // Every byte, alone and after every other: decoded as it was.
   for (int first = 0; first < 256; ++first)
      for (int second = 0; second < 256; second += 5) {
         // The braces make a string of exactly two characters, even where one is NUL. Pairs matter
         // because the second byte decides about the first: 0xc3 with 0xa5 is valid UTF-8 and can
         // stand, while 0xc3 with 0x28 needs an escape.
         const std::string bytes = {static_cast<char>(first), static_cast<char>(second)};
         const std::string saved = SavedText::encoded(bytes);
         // Tabs separate the fields of a line and line ends separate the lines, so one of them
         // left raw in a text would shift or split what the reader sees.
         EXPECT_EQ(saved.find_first_of("\t\n\r"), std::string::npos);
         EXPECT_EQ(SavedText::decoded(saved), bytes);
      }
}

// Saved readings of one run in which every cell holds 20000 cycles and 0.5
// CPU seconds: lines 9 to 44 hold the cells, line 45 is "end".
Lines savedLines() {
   // The numbers given here set up the origin. The loops below overwrite all cells with values
   // whose saved text is known exactly, "20000" and "0.5", because the expected errors quote those
   // lines.
   Readings run = Samples::perElement(100, 1, 1);
   for (int sum = 0; sum < Layout::sumCount; ++sum)
      for (int style = 0; style < Layout::styleCount; ++style)
         for (int size = 0; size < Layout::sizeCount; ++size) {
            run.results.cycles[sum][style][size] = 20000;
            run.results.cpuTime[sum][style][size] = 0.5;
         }
   std::ostringstream out;
   SavedReadings::write(out, {run});
   return Samples::lines(out.str());
}

// One kind of damage and the error it must give. The text is a function so that the long inputs
// are built when their test runs and not when the table is set up. The error leaves out the
// program's name and the final newline, which the test adds.
struct Damage {
   const char* name;
   std::function<std::string()> text;
   const char* error;
};

// A report of Samples::plain() (or saved readings) changed by `change`.
std::function<std::string()> report(const std::function<void(Lines&)>& change) {
   return [change] {
      Lines lines = Samples::lines(Samples::report(Samples::plain()));
      change(lines);
      return Samples::joined(lines);
   };
}

std::function<std::string()> saved(const std::function<void(Lines&)>& change) {
   // The change is copied for the same reason as in report(). The lines come from savedLines(), so
   // l[8] is the first cell and the last line is "end".
   return [change] {
      Lines lines = savedLines();
      change(lines);
      return Samples::joined(lines);
   };
}

// Saved readings whose first cell holds `cells` (cycles, a tab, seconds).
std::function<std::string()> savedCell(const std::string& cells) {
   return saved([cells](Lines& l) { l[8] = "1\t2\tdynamic vectors\t10\t" + cells; });
}

std::function<std::string()> savedTaken(const std::string& taken) {
   return saved([taken](Lines& l) { l[4] = "taken\t" + taken; });
}

// The macros are string literals that the compiler joins with the text after them. Those ending in
// "found " are completed by the quoted input. Tabs are doubly escaped because the program prints a
// tab in its messages as a backslash and a t.
#define CYCLES                                                                                     \
   "damaged.txt:9: expected cycles as a decimal whole number from 1 to 2^64 - 1 after "            \
   "\"1\\t2\\tdynamic "                                                                            \
   "vectors\\t10\\t\", found "
// This error is for text that does not have the form of a decimal number, and also for 1e99999,
// which has the form but is too large for a long double.
#define SECONDS                                                                                    \
   "damaged.txt:9: expected CPU seconds as a decimal number (such as 0.0123 or 4.5e-05) after "    \
   "\"1\\t2\\tdynamic vectors\\t10\\t20000\\t\", found "
// This error is for well-formed numbers outside the limits, such as 1e+400 or 1e-320. Zero is
// named separately because it lies below the smallest normal double and is still accepted.
#define RANGE                                                                                      \
   "damaged.txt:9: expected CPU seconds of 0 or from 2.22507e-308 to 31557600 (a year) after "     \
   "\"1\\t2\\tdynamic vectors\\t10\\t20000\\t\", found "
#define TAKEN                                                                                      \
   "damaged.txt:5: expected a line \"taken\\t\" and a time in UTC such as "                        \
   "2024-05-01T12:34:56Z, or unknown, found "
#define START                                                                                      \
   "expected \"CPU cycles\" (the start of a report) or \"vecsum-report readings 1\" (the start "   \
   "of saved readings)"
// The case adds the column by its size and the row by its label, since a report line holds six
// readings and its number alone would not find the cell.
#define READING "expected a reading at precision 2 (such as 9.5e+06, 0.0037 or 56) in column "
// The label must be a string literal, as it is joined with its neighbours. It includes the tabs
// after the name: two for "pure c", one for the others.
#define ROW(label) "expected the row \"" label "\" followed by six tab-separated readings, found "
// The prefix names the cell that is due at that line. Cells run by size, then style, then sum: cut
// after 30 lines, 22 cells are present, and 22 = 18 + 4 makes the next one the fifth size, 2000,
// of the first style of the second sum.
#define CELL(prefix)                                                                               \
   "expected the line \"" prefix "\" followed by cycles, a tab and CPU seconds, found "

// The line numbers follow from the two layouts: 25 lines for a report, 45 for saved readings.
// Input that ends too early is reported at the line after the last one. Quoted input is cut after
// 40 bytes and marked with an ellipsis, as in "overloaded ops." with four readings and their tabs.
// The length limit comes before the content: a cell with a million digits fails as a long line,
// one with a thousand digits as a bad reading.
const Damage damages[] = {
    {"empty input", [] { return std::string(); }, "damaged.txt:1: " START ", found end of input"},
    {"cut after the second table", report([](Lines& l) { l.resize(12); }),
     "damaged.txt:13: expected an empty line, found end of input"},
    {"cut inside the last row",
     [] {
        // The last five bytes are a tab, "1.5" and the newline, so the row also lacks a reading.
        // The error still names the newline: a line must be complete before its content is looked
        // at.
        const std::string whole = Samples::report(Samples::plain());
        return whole.substr(0, whole.size() - 5);
     },
     "damaged.txt:25: expected a newline at the end of the line, found end of input"},
    {"a cell that is not a number",
     report([](Lines& l) { l[3] = "dynamic vectors\t1e+06\t1e+06\tabc\t1e+06\t1e+06\t1e+06"; }),
     "damaged.txt:4: " READING "\"510\" of \"dynamic vectors\", found \"abc\""},
    {"a cell with more digits than the report prints",
     report([](Lines& l) { l[17] = "overloaded ops.\t1\t1\t1\t1\t1\t1.25"; }),
     "damaged.txt:18: " READING "\"5000\" of \"overloaded ops.\", found \"1.25\""},
    {"a negative cell", report([](Lines& l) { l[9] = "dynamic vectors\t-1\t1\t1\t1\t1\t1"; }),
     "damaged.txt:10: " READING "\"10\" of \"dynamic vectors\", found \"-1\""},
    {"an empty cell",
     report([](Lines& l) { l[5] = "pure c\t\t3e+06\t\t3e+06\t3e+06\t3e+06\t3e+06"; }),
     "damaged.txt:6: " READING "\"100\" of \"pure c\", found \"\""},
    {"rows in the wrong order", report([](Lines& l) { std::swap(l[3], l[4]); }),
     "damaged.txt:4: " ROW("dynamic vectors\\t") "\"overloaded ops.\\t2e+06\\t2e+06\\t2e+06\\t2e+"
                                                 "06\\t\"…"},
    {"a cell missing", report([](Lines& l) { l[22].erase(l[22].rfind('\t')); }),
     "damaged.txt:23: " ROW(
         "dynamic vectors\\t") "\"dynamic vectors\\t0.5\\t0.5\\t0.5\\t0.5\\t0.5\" (5 readings)"},
    {"a tab after the last cell", report([](Lines& l) { l[5] += '\t'; }),
     "damaged.txt:6: " ROW(
         "pure c\\t\\t") "\"pure c\\t\\t3e+06\\t3e+06\\t3e+06\\t3e+06\\t3e+06\\t3e\"… "
                         "(7 readings)"},
    {"the header with one tab",
     report([](Lines& l) { l[8] = "size\t10\t100\t510\t515\t2000\t5000"; }),
     "damaged.txt:9: expected the header line \"size\\t\\t10\\t100\\t510\\t515\\t2000\\t5000\", "
     "found "
     "\"size\\t10\\t100\\t510\\t515\\t2000\\t5000\""},
    {"the tables of a section swapped", report([](Lines& l) { l[1] = "addition of 10 vectors"; }),
     "damaged.txt:2: expected the table title \"addition of 2 vectors\", found \"addition of 10 "
     "vectors\""},
    {"no empty line after a table", report([](Lines& l) { l.erase(l.begin() + 6); }),
     "damaged.txt:7: expected an empty line, found \"addition of 10 vectors\""},
    {"the title of the time section changed", report([](Lines& l) { l[13] = "CPU times"; }),
     "damaged.txt:14: expected the title \"CPU time\", found \"CPU times\""},
    {"a line of spaces after the last table", report([](Lines& l) { l.push_back("  "); }),
     "damaged.txt:26: " START " or the end of input, found \"  \""},
    {"only empty lines", [] { return std::string("\n\n"); },
     "damaged.txt:3: " START ", found end of input"},
    {"a line of a million characters",
     [] { return "CPU cycles" + std::string(1000000, '#') + "\n"; },
     "damaged.txt:1: expected a line of at most 4096 bytes, found a longer line"},
    {"a cell of a million digits", report([](Lines& l) { l[4] += std::string(1000000, '7'); }),
     "damaged.txt:5: expected a line of at most 4096 bytes, found a longer line"},
    {"a cell of a thousand digits", report([](Lines& l) { l[4] += std::string(1000, '7'); }),
     "damaged.txt:5: " READING "\"5000\" of \"overloaded ops.\", found "
     "\"2e+0677777777777777777777777777777777777\"…"},
    {"a NUL byte", report([](Lines& l) { l[3][2] = '\0'; }),
     "damaged.txt:4: expected text, found the byte 0x00 (not text) in column 3"},
    {"a DEL byte", report([](Lines& l) { l[3][2] = '\x7f'; }),
     "damaged.txt:4: expected text, found the byte 0x7f (not text) in column 3"},
    {"a DEL byte in saved readings", saved([](Lines& l) { l[1] += '\x7f'; }),
     "damaged.txt:2: expected text, found the byte 0x7f (not text) in column 25"},
    // Printed at precision 2 as a report prints, but no measurement takes
    // longer than a year.
    {"a report's CPU time beyond a year",
     report([](Lines& l) { l[16] = "dynamic vectors\t1e+400\t1\t1\t1\t1\t1"; }),
     "damaged.txt:17: expected CPU seconds of 0 or from 2.22507e-308 to 31557600 (a year) in "
     "column "
     "\"10\" of \"dynamic vectors\", found \"1e+400\""},
    {"binary input", [] { return std::string(100000, '\0'); },
     "damaged.txt:1: expected text, found the byte 0x00 (not text) in column 1"},
    {"Windows line ends", report([](Lines& l) {
        // The first line, "CPU cycles", has 10 characters, which puts the carriage return in
        // column 11.
        for (std::string& line : l)
           line += '\r';
     }),
     "damaged.txt:1: expected text, found the byte 0x0d (not text) in column 11"},
    {"a second report cut short", report([](Lines& l) {
        const Lines first = l;
        l.insert(l.end(), first.begin(), first.begin() + 20);
     }),
     "damaged.txt:46: expected the table title \"addition of 10 vectors\", found end of input"},
    {"saved readings of another version",
     saved([](Lines& l) { l[0] = "vecsum-report readings 2"; }),
     "damaged.txt:1: " START ", found \"vecsum-report readings 2\""},
    {"saved readings without a processor", saved([](Lines& l) { l[1] = "processor\t"; }),
     "damaged.txt:2: expected a line \"processor\\t\" and its value, found \"processor\\t\""},
    {"saved readings of no repetitions", saved([](Lines& l) { l[5] = "repetitions\t0"; }),
     "damaged.txt:6: expected a line \"repetitions\\t\" and a whole number from 1 up, found "
     "\"repetitions\\t0\""},
    {"saved cycles that are not a number", savedCell("many\t0.5"), CYCLES "\"many\""},
    {"saved cycles in hexadecimal", savedCell("0x10\t0.5"), CYCLES "\"0x10\""},
    {"saved cycles with an exponent", savedCell("2e4\t0.5"), CYCLES "\"2e4\""},
    {"saved cycles with a fraction", savedCell("20000.5\t0.5"), CYCLES "\"20000.5\""},
    {"saved cycles with a sign", savedCell("+20000\t0.5"), CYCLES "\"+20000\""},
    {"saved negative cycles", savedCell("-20000\t0.5"), CYCLES "\"-20000\""},
    {"saved cycles with a leading zero", savedCell("020000\t0.5"), CYCLES "\"020000\""},
    {"saved cycles beyond the counter", savedCell("18446744073709551616\t0.5"),
     CYCLES "\"18446744073709551616\""},
    {"saved cycles empty", savedCell("\t0.5"), CYCLES "\"\""},
    {"saved seconds in hexadecimal", savedCell("20000\t0x1p-1"), SECONDS "\"0x1p-1\""},
    {"saved seconds infinite", savedCell("20000\tinf"), SECONDS "\"inf\""},
    {"saved seconds not a number", savedCell("20000\tnan"), SECONDS "\"nan\""},
    {"saved seconds with a sign", savedCell("20000\t+0.5"), SECONDS "\"+0.5\""},
    {"saved negative seconds", savedCell("20000\t-0.5"), SECONDS "\"-0.5\""},
    {"saved seconds without a digit before the point", savedCell("20000\t.5"), SECONDS "\".5\""},
    {"saved seconds without a digit after the point", savedCell("20000\t5."), SECONDS "\"5.\""},
    {"saved seconds with an empty exponent", savedCell("20000\t5e"), SECONDS "\"5e\""},
    {"saved seconds beyond the range", savedCell("20000\t1e99999"), SECONDS "\"1e99999\""},
    {"saved seconds with a space", savedCell("20000\t0.5 "), SECONDS "\"0.5 \""},
    {"saved seconds beyond a year", savedCell("20000\t1e+400"), RANGE "\"1e+400\""},
    {"saved seconds just beyond a year", savedCell("20000\t31557600.000001"),
     RANGE "\"31557600.000001\""},
    {"saved seconds under the smallest normal double", savedCell("20000\t1e-320"),
     RANGE "\"1e-320\""},
    {"saved seconds of a small long double", savedCell("20000\t1e-4000"), RANGE "\"1e-4000\""},
    {"a saved value with a backslash that escapes nothing",
     saved([](Lines& l) { l[1] = "processor\tC:\\cpu"; }),
     "damaged.txt:2: expected a line \"processor\\t\" and its value (a backslash only in "
     "\\\\, \\t, \\n, \\r or \\x and two hexadecimal digits), found "
     "\"processor\\tC:\\\\cpu\""},
    {"a saved value with half an escape", saved([](Lines& l) { l[3] += "\\x4"; }),
     "damaged.txt:4: expected a line \"flags\\t\" and its value (a backslash only in "
     "\\\\, \\t, \\n, \\r or \\x and two hexadecimal digits), found "
     "\"flags\\t-O3\\\\x4\""},
    {"saved taken yesterday", savedTaken("yesterday"), TAKEN "\"taken\\tyesterday\""},
    {"saved taken on a day that is not", savedTaken("2024-02-30T00:00:00Z"),
     TAKEN "\"taken\\t2024-02-30T00:00:00Z\""},
    {"saved taken at hour 24", savedTaken("2024-01-02T24:00:00Z"),
     TAKEN "\"taken\\t2024-01-02T24:00:00Z\""},
    {"saved taken in local time", savedTaken("2024-01-02T03:04:05"),
     TAKEN "\"taken\\t2024-01-02T03:04:05\""},
    {"saved taken with a space", savedTaken("2024-01-02 03:04:05Z"),
     TAKEN "\"taken\\t2024-01-02 03:04:05Z\""},
    {"saved taken with an offset", savedTaken("2024-01-02T03:04:05+01:00"),
     TAKEN "\"taken\\t2024-01-02T03:04:05+01:00\""},
    {"saved CPU seconds missing",
     saved([](Lines& l) { l[8] = "1\t2\tdynamic vectors\t10\t20000"; }),
     "damaged.txt:9: " CELL("1\\t2\\tdynamic vectors\\t10\\t") "\"1\\t2\\tdynamic "
                                                               "vectors\\t10\\t20000\""},
    {"saved readings out of order", saved([](Lines& l) { std::swap(l[8], l[9]); }),
     "damaged.txt:9: " CELL("1\\t2\\tdynamic vectors\\t10\\t") "\"1\\t2\\tdynamic "
                                                               "vectors\\t100\\t20000\\t0.5\""},
    {"saved readings cut short", saved([](Lines& l) { l.resize(30); }),
     "damaged.txt:31: " CELL("1\\t10\\tdynamic vectors\\t2000\\t") "end of input"},
    {"saved readings of fewer runs than they say", saved([](Lines& l) { l[6] = "runs\t2"; }),
     "damaged.txt:45: " CELL("2\\t2\\tdynamic vectors\\t10\\t") "\"end\""},
    {"saved readings without their end", saved([](Lines& l) { l.pop_back(); }),
     "damaged.txt:45: expected the line \"end\", found end of input"},
};

// GoogleTest finds this function by the type of its argument and shows the name in its output.
// Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const Damage& damage, std::ostream* out) {
   *out << damage.name;
}

class VecsumReportDamagedInput : public testing::TestWithParam<Damage> {};

// The real program is run here, so that its exit status and both output streams are checked along
// with the reader's message.
TEST_P(VecsumReportDamagedInput, FailsWithItsErrorAndNothingOnStandardOutput) {
   ScratchDirectory scratch;
   scratch.write("damaged.txt", GetParam().text());
   // The scratch directory is the working directory, so the file can be given by its bare name and
   // the error starts with "damaged.txt" wherever the directory lies.
   const ProgramRun run({VECSUM_REPORT, "damaged.txt"}, "", scratch.path());
   EXPECT_EQ(run.status, 2);
   // The program must print nothing before the input has proved good, even where the damage comes
   // after a whole report.
   EXPECT_EQ(run.out, "");
   EXPECT_EQ(run.err, std::string("vecsum-report: ") + GetParam().error + "\n");
}

INSTANTIATE_TEST_SUITE_P(VecsumReportInput, VecsumReportDamagedInput, testing::ValuesIn(damages),
                         [](const testing::TestParamInfo<Damage>& info) {
                            // GoogleTest accepts letters, digits and underscores in these names
                            // and needs them to be unique. "a report's CPU time beyond a year"
                            // becomes a_report_s_CPU_time_beyond_a_year. Two damages whose names
                            // differ just in punctuation would collide.
                            std::string name;
                            // The cast keeps a negative char away from std::isalnum, whose
                            // behaviour is undefined for such values.
                            for (const char* c = info.param.name; *c; ++c)
                               name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                            return name;
                         });

TEST(VecsumReportInput, ErrorsNameStandardInputAndTheDamagedFileOfSeveral) {
   ScratchDirectory scratch;
   const std::string good = Samples::report(Samples::plain());
   scratch.write("good.txt", good);
   scratch.write("bad.txt", good.substr(0, 11));

   const ProgramRun fromInput({VECSUM_REPORT}, good + "CPU\n");
   EXPECT_EQ(fromInput.status, 2);
   EXPECT_EQ(fromInput.out, "");
   EXPECT_EQ(fromInput.err,
             "vecsum-report: standard input:26: " START " or the end of input, found \"CPU\"\n");

   // The "-" stands for standard input between two files. The first two inputs are good and the
   // third fails, so the error must name bad.txt with a line counted from its own start, and no
   // output may appear for the good ones.
   const ProgramRun second({VECSUM_REPORT, "good.txt", "-", "bad.txt"}, good, scratch.path());
   EXPECT_EQ(second.status, 2);
   EXPECT_EQ(second.out, "");
   EXPECT_EQ(second.err, "vecsum-report: bad.txt:2: expected the table title \"addition of 2 "
                         "vectors\", found end of input\n");

   // A file that cannot be opened has no line to name, so the message gives the system's reason.
   // The status is the same as for damaged input.
   const ProgramRun missing({VECSUM_REPORT, "missing.txt"}, "", scratch.path());
   EXPECT_EQ(missing.status, 2);
   EXPECT_EQ(missing.out, "");
   EXPECT_EQ(missing.err, "vecsum-report: cannot open missing.txt: No such file or directory\n");
}

TEST(VecsumReportInput, EmptyLinesMayStandBeforeBetweenAndAfterDocuments) {
   const std::string report = Samples::report(Samples::plain());
   const std::string saved = Samples::joined(savedLines());
   // Both kinds of document stand in one stream, in the order report, saved, report, with one or
   // more empty lines around them. The reader has to tell the kind anew at the start of each.
   std::istringstream in("\n" + report + "\n\n" + saved + "\n" + report + "\n\n\n");
   std::vector<Readings> runs;
   const auto error = ReadingsReader().read(in, "spaced.txt", runs);
   ASSERT_FALSE(error) << error->message();
   ASSERT_EQ(runs.size(), 3u);
   // The first cell tells the kinds apart, 1e6 in the sample report and 20000 in the saved
   // readings. The last check takes the final cell of the third document, so it also shows that
   // the stream was read to its end.
   EXPECT_EQ(runs[0].results.cycles[0][0][0], 1e6L);
   EXPECT_EQ(runs[1].results.cycles[0][0][0], 20000);
   EXPECT_EQ(runs[2].results.cpuTime[1][2][5], 1.5L);
}

TEST(VecsumReportInput, SavedNumbersAtTheEdgesOfWhatIsAccepted) {
   struct Accepted {
      const char* cells;
      long double cycles;
      long double seconds;
   };
   // These are the accepted neighbours of numbers that the damages refuse: 31557600 passes where
   // 31557600.000001 fails, and 18446744073709551615 where one more fails. An exponent may be
   // written with a capital E. The long decimals carry 21 significant digits, enough to give back
   // a long double with a 64-bit significand exactly.
   const Accepted accepted[] = {{"1\t0", 1, 0},
                                {"18446744073709551615\t12", 18446744073709551615.0L, 12},
                                {"7\t2.5e-07", 7, 2.5e-7L},
                                {"7\t4.5E+00", 7, 4.5L},
                                {"7\t0.00331200000000020366997", 7, 0.00331200000000020366997L},
                                // A year, and the smallest normal double: the ends of the range.
                                {"7\t31557600", 7, 31557600},
                                {"7\t2.22507385850720138309e-308", 7, DBL_MIN}};
   for (const Accepted& cell : accepted) {
      Lines lines = savedLines();
      // A time may be "unknown" in place of a date. It comes back as an empty text, the same as
      // for a report, which holds no time.
      lines[4] = "taken\tunknown";
      lines[8] = std::string("1\t2\tdynamic vectors\t10\t") + cell.cells;
      std::istringstream in(Samples::joined(lines));
      std::vector<Readings> runs;
      const auto error = ReadingsReader().read(in, "edges.txt", runs);
      ASSERT_FALSE(error) << error->message();
      ASSERT_EQ(runs.size(), 1u);
      EXPECT_EQ(runs[0].taken, "") << "unknown reads as not known";
      EXPECT_EQ(runs[0].results.cycles[0][0][0], cell.cycles) << cell.cells;
      EXPECT_EQ(runs[0].results.cpuTime[0][0][0], cell.seconds) << cell.cells;
   }
}

// One rule for cycles in both readers: whole numbers from 1 to 2^64 - 1.
// What a report may hold can be saved and read back; anything else is
// refused with its line, wherever it enters.
TEST(VecsumReportInput, CyclesAreWholeNumbersFrom1To2To64Minus1InBothReaders) {
   struct Case {
      const char* report; // a cell of the cycles table of a report
      const char* saved;  // the same as saved cycles
      bool accepted;
   };
   // A report has two digits, so 1.8e+19 and 1.9e+19 are the closest it can come to 2^64, about
   // 1.845e19, from below and above. Saved cycles are exact and can test 2^64 itself. 0.5 is a
   // valid reading in form and is refused because cycles are whole.
   const Case cases[] = {
       {"1", "1", true},
       {"9.5e+06", "9500000", true},
       {"1.8e+19", "18000000000000000000", true},
       {"0", "0", false},
       {"0.5", "0.5", false},
       {"1.9e+19", "18446744073709551616", false},
       {"9.7e+40", "97000000000000000000000000000000000000000", false},
   };
   for (const Case& c : cases) {
      Lines report = Samples::lines(Samples::report(Samples::plain()));
      // Line 4: the first row of the cycles table of the first sum.
      const std::string label = report[3].substr(0, report[3].find('\t'));
      // The label ends at the first tab, and the search from the next character finds the tab
      // after the first reading. What lies between is replaced: "dynamic vectors", 1e+06 and the
      // rest becomes "dynamic vectors", 0 and the rest. This relies on a label followed by a
      // single tab, so it would not work for "pure c".
      report[3] =
          label + "\t" + c.report + report[3].substr(report[3].find('\t', label.size() + 1));
      std::istringstream in(Samples::joined(report));
      std::vector<Readings> runs;
      const auto error = ReadingsReader().read(in, "r.txt", runs);
      // An error object means refusal, so its absence must match the expected acceptance. The
      // message is printed with a failure to show why a good value was refused.
      EXPECT_EQ(!error, c.accepted) << c.report << (error ? error->message() : "");
      if (error) {
         EXPECT_EQ(error->line, 4) << error->message();
      }

      Lines saved = savedLines();
      // The seconds stay valid at 0.5, so a refusal can come from the cycles alone.
      saved[8] = std::string("1\t2\tdynamic vectors\t10\t") + c.saved + "\t0.5";
      std::istringstream savedIn(Samples::joined(saved));
      runs.clear();
      const auto savedError = ReadingsReader().read(savedIn, "s.txt", runs);
      EXPECT_EQ(!savedError, c.accepted) << c.saved;
      if (savedError) {
         // The whole message is compared, so that a refusal for another reason does not pass.
         // Format::excerpt quotes the number as the reader's message does.
         EXPECT_EQ(savedError->message(),
                   "s.txt:9: expected cycles as a decimal whole number from 1 to 2^64 - 1 after "
                   "\"1\\t2\\tdynamic vectors\\t10\\t\", found " +
                       Format::excerpt(c.saved));
      }
   }
}

// A line is never held longer than the limit: a line of any length is
// refused after the limit's bytes are read, whatever follows.
TEST(VecsumReportInput, AnOverLongLineIsRefusedAfterTheLimit) {
   // A stream that makes up its bytes as they are read, and counts them.
   struct Endless : std::streambuf {
      std::size_t given = 0;
      char byte = 'x';
      // The buffer is one byte long, so the stream has to come back here for the next byte and the
      // count equals the bytes handed out. The end of input is never returned: a reader that
      // looked for the newline first and checked the length afterwards would not finish.
      int_type underflow() override {
         setg(&byte, &byte, &byte + 1);
         ++given;
         return byte;
      }
   } endless;
   std::istream in(&endless);
   std::vector<Readings> runs;
   const auto error = ReadingsReader().read(in, "endless", runs);
   ASSERT_TRUE(error);
   EXPECT_EQ(error->message(),
             "endless:1: expected a line of at most 4096 bytes, found a longer line");
   // After maxLine bytes the next one could still be the newline of a line that just fits. One
   // more byte settles it, and nothing beyond that may be read.
   EXPECT_LE(endless.given, ReadingsReader::maxLine + 1);
}

} // namespace
