// What vecsum-report writes: the tab-separated table, the JSON document, the
// saved readings of its own runs and the chart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "programs/common/Layout.h"
#include "programs/vecsum-report/input/SavedReadings.h"
#include "programs/vecsum-report/output/JsonWriter.h"
#include "programs/vecsum-report/output/SvgChart.h"
#include "programs/vecsum-report/output/TsvWriter.h"
#include "programs/vecsum-report/summary/Summary.h"
#include "tests/programs/vecsum-report/Samples.h"
#include "tests/support/Json.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ScratchDirectory.h"

namespace {

using namespace vecsum;

const char* const header =
    "vectors\tstyle\tsize\truns\tcycles_per_element_median\tcycles_per_"
    "element_min\tcycles_per_element_max\tns_per_element_median\tns_per_"
    "element_min\tns_per_element_max\tdynamic_over_pure_c\toverloaded_"
    "over_dynamic\tdynamic_over_pure_c_per_run\tdynamic_over_pure_c_low\tdynamic_"
    "over_pure_c_high\toverloaded_over_dynamic_per_run\toverloaded_over_"
    "dynamic_low\toverloaded_over_dynamic_high\tnoise_pct\tnoisy\toverloaded_over_pure_c\t"
    "overloaded_over_pure_c_per_run\toverloaded_over_pure_c_low\toverloaded_over_pure_c_high\t"
    "cpu_coarse";

// Three saved runs of 1, 3 and 2 cycles and 0.5, 1.5 and 1 nanoseconds per
// element, times (style + 1), times 10 for the sum of 10 vectors; the
// shortest CPU time, 500 microseconds, is well above the clock's tick.
std::string threeRuns() {
   std::ostringstream out;
   SavedReadings::write(out,
                        {Samples::perElement(100000, 1, 0.5), Samples::perElement(100000, 3, 1.5),
                         Samples::perElement(100000, 2, 1)});
   return out.str();
}

// `line` is `prefix` and a date like 2024-05-06T07:08:09Z.
bool isoDate(const std::string& line, const std::string& prefix) {
   const std::string shape = "dddd-dd-ddTdd:dd:ddZ";
   if (line.size() != prefix.size() + shape.size() || line.rfind(prefix, 0) != 0)
      return false;
   for (std::size_t i = 0; i < shape.size(); ++i) {
      const char c = line[prefix.size() + i];
      if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(c)) : c != shape[i])
         return false;
   }
   return true;
}

TEST(VecsumReportOutput, TabSeparatedValues) {
   const ProgramRun run({VECSUM_REPORT}, threeRuns());
   ASSERT_EQ(run.status, 0) << run.err;
   // Read from files: the warnings only in the output.
   EXPECT_EQ(run.err, "");
   const std::vector<std::string> lines = Samples::lines(run.out);
   ASSERT_EQ(lines.size(), 17 + 1 + 36u);
   const std::vector<std::string> context(lines.begin(), lines.begin() + 17);
   EXPECT_EQ(context[0], "# processor: Test processor");
   EXPECT_EQ(context[1], "# compiler: Test compiler 1.0");
   EXPECT_EQ(context[2], "# flags: -O3");
   EXPECT_EQ(context[3], "# label: unknown");
   EXPECT_EQ(context[4], "# host: unknown");
   EXPECT_EQ(context[5], "# binary: unknown");
   EXPECT_EQ(context[6], "# source: unknown");
   EXPECT_EQ(context[7], "# runs: 3");
   EXPECT_EQ(context[8], "# repetitions: 100000");
   EXPECT_EQ(context[9], "# taken: 2024-01-02T03:04:05Z");
   EXPECT_TRUE(isoDate(context[10], "# date: ")) << context[10];
   EXPECT_EQ(context[11], "# tsc_ghz: 2");
   EXPECT_EQ(context[12], "# ratio_runs_needed: 6");
   EXPECT_EQ(context[13], "# zero_readings: none");
   EXPECT_EQ(context[14], "# slow_runs: none");
   EXPECT_EQ(context[15],
             "# warning_runs: 3 runs: the style ratios have an interval from 6 runs on");
   EXPECT_EQ(context[16], "# warning_noisy: 36 of 36 cells are noisy: their cycles per element "
                          "stray by more than 5% from the median (noise_pct)");
   EXPECT_EQ(lines[17], header);

   // Rows in the order sum, style, size; the ratios repeat on the three rows
   // of a sum and size. Every run has the same ratios of the styles; three
   // runs are too few for their interval. The runs stray by half the median
   // from it: 1, 3 and 2 times the factor of the cell.
   int row = 18;
   for (int sum = 0; sum < Layout::sumCount; ++sum)
      for (int style = 0; style < Layout::styleCount; ++style)
         for (int size = 0; size < Layout::sizeCount; ++size) {
            const std::vector<std::string> cells = Samples::fields(lines[row++]);
            ASSERT_EQ(cells.size(), 25u) << lines[row - 1];
            EXPECT_EQ(cells[0], std::to_string(Layout::vectors[sum]));
            EXPECT_EQ(cells[1], Layout::styleName(style));
            EXPECT_EQ(cells[2], std::to_string(Layout::size(size)));
            EXPECT_EQ(cells[10], "0.333333");
            EXPECT_EQ(cells[11], "2");
            EXPECT_EQ(cells[12], "0.333333");
            EXPECT_EQ(cells[15], "2");
            for (const int column : {13, 14, 16, 17})
               EXPECT_EQ(cells[column], "NA");
            EXPECT_EQ(cells[18], "50");
            EXPECT_EQ(cells[19], "yes");
            EXPECT_EQ(cells[20], "0.666667");
            EXPECT_EQ(cells[21], "0.666667");
            EXPECT_EQ(cells[24], "no");
         }
   const std::string ratios =
       "\t0.333333\t2\t0.333333\tNA\tNA\t2\tNA\tNA\t50\tyes\t0.666667\t0.666667\tNA\tNA\tno";
   EXPECT_EQ(lines[18], "2\tdynamic vectors\t10\t3\t2\t1\t3\t1\t0.5\t1.5" + ratios);
   EXPECT_EQ(lines[18 + 6 + 3], "2\toverloaded ops.\t515\t3\t4\t2\t6\t2\t1\t3" + ratios);
   EXPECT_EQ(lines[53], "10\tpure c\t5000\t3\t60\t30\t90\t30\t15\t45" + ratios);
}

TEST(VecsumReportOutput, ReportsOfTheBenchmarkCountAMillionRepetitions) {
   // A report tells not where it comes from; the saved runs name their own
   // processor, so the two are not pooled.
   const ProgramRun mixed({VECSUM_REPORT}, Samples::report(Samples::plain()) + threeRuns());
   EXPECT_EQ(mixed.status, 2);
   EXPECT_EQ(mixed.out, "");
   EXPECT_EQ(mixed.err, "vecsum-report: the runs differ in processor: \"unknown\" and \"Test "
                        "processor\"; summarise them apart, or compare them with vecsum-report "
                        "compare, or pool them with --across processor\n");

   const ProgramRun alone({VECSUM_REPORT}, Samples::report(Samples::plain()));
   ASSERT_EQ(alone.status, 0) << alone.err;
   const std::vector<std::string> rows = Samples::rows(alone.out);
   // The report's readings carry two digits, and so does every figure.
   const std::string ratios = "\t0.33\t2\t0.33\tNA\tNA\t2\tNA\tNA\t0\tno\t0.67\t0.67\tNA\tNA\tno";
   EXPECT_EQ(rows[1], "2\tdynamic vectors\t10\t1\t0.1\t0.1\t0.1\t50\t50\t50" + ratios);
   EXPECT_EQ(rows[36], "10\tpure c\t5000\t1\t0.0006\t0.0006\t0.0006\t0.3\t0.3\t0.3" + ratios);
}

TEST(VecsumReportOutput, JsonHoldsTheSameAsTheTable) {
   const ProgramRun tsv({VECSUM_REPORT}, threeRuns());
   const ProgramRun json({VECSUM_REPORT, "--json"}, threeRuns());
   ASSERT_EQ(json.status, 0) << json.err;
   const Json document = Json::parse(json.out);
   EXPECT_EQ(document.keys(), (std::vector<std::string>{"context", "cells", "ratios"}));

   const Json& context = document["context"];
   EXPECT_EQ(context.keys(),
             (std::vector<std::string>{"processor", "compiler", "flags", "label", "host", "binary",
                                       "source", "runs", "repetitions", "taken", "date", "tsc_ghz",
                                       "ratio_runs_needed", "zero_readings", "slow_runs",
                                       "warning_runs", "warning_noisy"}));
   EXPECT_EQ(context["label"].type, Json::Null);
   EXPECT_EQ(context["processor"].string, "Test processor");
   EXPECT_EQ(context["runs"].type, Json::Number);
   EXPECT_EQ(context["runs"].number, 3);
   EXPECT_EQ(context["repetitions"].number, 100000);
   EXPECT_EQ(context["tsc_ghz"].number, 2);
   EXPECT_EQ(context["date"].type, Json::String);

   const std::vector<std::string> rows = Samples::rows(tsv.out);
   const Json& cells = document["cells"];
   ASSERT_EQ(cells.items.size(), 36u);
   ASSERT_EQ(rows.size(), 37u);
   for (std::size_t i = 0; i < 36; ++i) {
      const Json& cell = cells[i];
      const std::vector<std::string> row = Samples::fields(rows[i + 1]);
      EXPECT_EQ(cell.keys(),
                (std::vector<std::string>{"vectors", "style", "size", "runs", "cycles_per_element",
                                          "ns_per_element", "noise_pct", "noisy", "cpu_coarse"}));
      EXPECT_EQ(cell["vectors"].number, std::stod(row[0]));
      EXPECT_EQ(cell["style"].string, row[1]);
      EXPECT_EQ(cell["size"].number, std::stod(row[2]));
      EXPECT_EQ(cell["runs"].number, std::stod(row[3]));
      int column = 4;
      for (const char* measure : {"cycles_per_element", "ns_per_element"})
         for (const char* statistic : {"median", "min", "max"})
            EXPECT_EQ(cell[measure][statistic].number, std::stod(row[column++]))
                << rows[i + 1] << ' ' << measure << ' ' << statistic;
      EXPECT_EQ(cell["noise_pct"].number, std::stod(row[18]));
      EXPECT_EQ(cell["noisy"].type, Json::Boolean);
      EXPECT_EQ(cell["noisy"].boolean, row[19] == "yes");
      EXPECT_EQ(cell["cpu_coarse"].boolean, row[24] == "yes");
   }
   const Json& ratios = document["ratios"];
   ASSERT_EQ(ratios.items.size(), 12u);
   for (std::size_t i = 0; i < 12; ++i) {
      const std::vector<std::string> row = Samples::fields(rows[1 + (i / 6) * 18 + i % 6]);
      EXPECT_EQ(ratios[i].keys(),
                (std::vector<std::string>{
                    "vectors", "size", "dynamic_over_pure_c", "overloaded_over_dynamic",
                    "dynamic_over_pure_c_per_run", "dynamic_over_pure_c_low",
                    "dynamic_over_pure_c_high", "overloaded_over_dynamic_per_run",
                    "overloaded_over_dynamic_low", "overloaded_over_dynamic_high",
                    "overloaded_over_pure_c", "overloaded_over_pure_c_per_run",
                    "overloaded_over_pure_c_low", "overloaded_over_pure_c_high"}));
      EXPECT_EQ(ratios[i]["dynamic_over_pure_c_per_run"].number, std::stod(row[12]));
      EXPECT_EQ(ratios[i]["dynamic_over_pure_c_low"].type, Json::Null);
      EXPECT_EQ(ratios[i]["vectors"].number, std::stod(row[0]));
      EXPECT_EQ(ratios[i]["size"].number, std::stod(row[2]));
      EXPECT_EQ(ratios[i]["dynamic_over_pure_c"].number, std::stod(row[10]));
      EXPECT_EQ(ratios[i]["overloaded_over_dynamic"].number, std::stod(row[11]));
      EXPECT_EQ(ratios[i]["overloaded_over_pure_c"].number, std::stod(row[20]));
      EXPECT_EQ(ratios[i]["overloaded_over_pure_c_per_run"].number, std::stod(row[21]));
   }
}

TEST(VecsumReportOutput, RunsTakenHereAreSavedAndReportedAgain) {
   ScratchDirectory scratch;
   const ProgramRun taken(
       {VECSUM_REPORT, "--run", "2", "--repetitions", "100", "--save", "runs.txt", "--json"}, "",
       scratch.path());
   ASSERT_EQ(taken.status, 0) << taken.err;
   EXPECT_EQ(Samples::withoutWarnings(taken.err),
             ""); // no progress when standard error is no terminal
   const Json document = Json::parse(taken.out);
   const Json& context = document["context"];
   EXPECT_EQ(context["runs"].number, 2);
   EXPECT_EQ(context["repetitions"].number, 100);
   EXPECT_NE(context["compiler"].type, Json::Null);
   // The flags the build gives every program: the target's, whatever they
   // were set to, and never a contraction of the sums.
   std::istringstream targetFlags(VECSUM_TARGET_FLAGS " -ffp-contract=off");
   for (std::string flag; targetFlags >> flag;)
      EXPECT_NE((" " + context["flags"].string + " ").find(" " + flag + " "), std::string::npos)
          << flag << " in " << context["flags"].string;
   for (const Json& cell : document["cells"].items) {
      EXPECT_EQ(cell["runs"].number, 2);
      EXPECT_GT(cell["cycles_per_element"]["min"].number, 0);
   }

   // A block of one run for each run, as it finished. After `taken` the
   // host and the program file, the source version where the build came
   // from a git checkout, the CPU-time clock, and the counter's rate once a
   // millisecond has passed. Every CPU time is above 0, however short.
   const std::vector<std::string> saved = Samples::lines(scratch.read("runs.txt"));
   std::size_t block = 0;
   for (int run = 0; run < 2; ++run) {
      ASSERT_GE(saved.size(), block + 12) << "block " << run;
      EXPECT_EQ(saved[block], "vecsum-report readings 1");
      const char* const keys[] = {"host\t", "binary\t/", "binary_size\t", "binary_checksum\t"};
      for (int i = 0; i < 4; ++i)
         EXPECT_EQ(saved[block + 5 + i].rfind(keys[i], 0), 0u) << saved[block + 5 + i];
      std::size_t at = block + 9;
      at += saved[at].rfind("source\t", 0) == 0 ? 1 : 0;
      EXPECT_EQ(saved[at++], "cpu_clock\tprocess");
      if (saved[at].rfind("tsc_mhz\t", 0) == 0) {
         long mhz = 0;
         EXPECT_TRUE(Format::readCount(saved[at].substr(8), 100000, mhz)) << saved[at];
         ++at;
      }
      EXPECT_EQ(saved[at], "repetitions\t100");
      EXPECT_EQ(saved[at + 1], "runs\t1");
      ASSERT_GE(saved.size(), at + 3 + 36 + 1);
      EXPECT_EQ(saved[at + 3].rfind("1\t2\tdynamic vectors\t10\t", 0), 0u);
      for (std::size_t line = at + 3; line < at + 3 + 36; ++line)
         EXPECT_GT(std::stold(saved[line].substr(saved[line].rfind('\t') + 1)), 0) << saved[line];
      EXPECT_EQ(saved[at + 3 + 36], "end");
      block = at + 3 + 36 + 1;
   }
   EXPECT_EQ(saved.size(), block);

   // The same figures from the saved readings as from the runs themselves.
   const ProgramRun again({VECSUM_REPORT, "--json", "runs.txt"}, "", scratch.path());
   ASSERT_EQ(again.status, 0) << again.err;
   const Json reread = Json::parse(again.out);
   for (const char* key : {"processor", "compiler", "flags", "taken"})
      EXPECT_EQ(reread["context"][key].string, context[key].string);
   for (std::size_t i = 0; i < 36; ++i)
      for (const char* measure : {"cycles_per_element", "ns_per_element"})
         for (const char* statistic : {"median", "min", "max"})
            EXPECT_EQ(reread["cells"][i][measure][statistic].number,
                      document["cells"][i][measure][statistic].number);
}

TEST(VecsumReportOutput, FiguresCarryNoMoreDigitsThanTheReadings) {
   // Two reports whose medians, means of two readings, have three digits:
   // (1.1 + 1.2) / 2 million cycles and (0.55 + 0.65) / 2 seconds.
   BenchmarkResults first = Samples::plain(), second = Samples::plain();
   for (int sum = 0; sum < Layout::sumCount; ++sum)
      for (int size = 0; size < Layout::sizeCount; ++size) {
         first.cycles[sum][PureC][size] = 1.1e6L;
         second.cycles[sum][PureC][size] = 1.2e6L;
         first.cpuTime[sum][PureC][size] = 0.55L;
         second.cpuTime[sum][PureC][size] = 0.65L;
      }
   const ProgramRun reports({VECSUM_REPORT}, Samples::report(first) + Samples::report(second));
   ASSERT_EQ(reports.status, 0) << reports.err;
   const std::vector<std::string> rows = Samples::rows(reports.out);
   ASSERT_EQ(rows.size(), 37u);
   for (std::size_t r = 1; r < rows.size(); ++r) {
      const std::vector<std::string> cells = Samples::fields(rows[r]);
      for (std::size_t c = 4; c < cells.size(); ++c) {
         if (cells[c] == "NA" || cells[c] == "yes" || cells[c] == "no")
            continue;
         EXPECT_LE(Samples::significantDigits(cells[c]), 2u) << rows[r] << " column " << c;
      }
   }
   EXPECT_LE(Samples::significantDigits(Samples::contextValue(reports.out, "tsc_ghz")), 2u);

   // Saved readings are exact: their figures have all six digits.
   const ProgramRun saved({VECSUM_REPORT}, threeRuns());
   ASSERT_EQ(saved.status, 0) << saved.err;
   EXPECT_EQ(Samples::fields(Samples::rows(saved.out)[1])[10], "0.333333");
}

TEST(VecsumReportOutput, CpuTimesBelowTheClocksTickAreFlaggedAndLeftOut) {
   // Readings of 0, of 99 ticks of a microsecond and of 150 ticks.
   std::vector<Readings> runs(3, Samples::perElement(100000, 1, 0.5));
   runs[0].results.cpuTime[0][PureC][0] = 0;
   runs[1].results.cpuTime[1][DynamicVectors][2] = 99e-6L;
   runs[2].results.cpuTime[1][OverloadedOps][5] = 150e-6L;
   const Summary summary(runs, "2024-05-06T07:08:09Z");
   std::ostringstream tsv, json;
   TsvWriter::write(tsv, summary);
   JsonWriter::write(json, summary);
   const std::vector<std::string> rows = Samples::rows(tsv.str());
   const Json document = Json::parse(json.str());
   int row = 1;
   for (int sum = 0; sum < Layout::sumCount; ++sum)
      for (int style = 0; style < Layout::styleCount; ++style)
         for (int size = 0; size < Layout::sizeCount; ++size, ++row) {
            const bool coarse = (sum == 0 && style == PureC && size == 0) ||
                                (sum == 1 && style == DynamicVectors && size == 2);
            const std::vector<std::string> cells = Samples::fields(rows[row]);
            EXPECT_EQ(summary.cell(sum, style, size).coarse, coarse) << rows[row];
            EXPECT_EQ(cells[24], coarse ? "yes" : "no") << rows[row];
            const Json& cell = document["cells"][row - 1];
            EXPECT_EQ(cell["cpu_coarse"].boolean, coarse);
            for (int column = 7; column <= 9; ++column)
               EXPECT_EQ(cells[column] == "NA", coarse) << rows[row];
            EXPECT_EQ(cell["ns_per_element"]["median"].type, coarse ? Json::Null : Json::Number);
            // Cycles are counted finely enough, whatever the CPU time.
            EXPECT_NE(cells[4], "NA");
         }
}

TEST(VecsumReportOutput, ACounterRateThatNoReadingGivesIsUnknownInEveryOutput) {
   // Two runs of 5 million cycles in every cell, each in one tick of the
   // CPU-time clock (1 us): far too coarse to give the counter's rate, which
   // over all of them would be 5000 GHz.
   std::vector<Readings> runs(2, Samples::perElement(1000, 1, 0.5));
   runs[1].taken = "2024-01-02T03:04:06Z";
   for (Readings& run : runs)
      for (int sum = 0; sum < Layout::sumCount; ++sum)
         for (int style = 0; style < Layout::styleCount; ++style)
            for (int size = 0; size < Layout::sizeCount; ++size) {
               run.results.cycles[sum][style][size] = 5e6L;
               run.results.cpuTime[sum][style][size] = 1e-6L;
            }
   std::ostringstream saved;
   SavedReadings::write(saved, runs);

   const ProgramRun tsv({VECSUM_REPORT}, saved.str());
   ASSERT_EQ(tsv.status, 0) << tsv.err;
   EXPECT_EQ(Samples::contextValue(tsv.out, "tsc_ghz"), "unknown");

   const ProgramRun json({VECSUM_REPORT, "--json"}, saved.str());
   ASSERT_EQ(json.status, 0) << json.err;
   EXPECT_EQ(Json::parse(json.out)["context"]["tsc_ghz"].type, Json::Null);

   const ProgramRun markdown({VECSUM_REPORT, "--markdown"}, saved.str());
   ASSERT_EQ(markdown.status, 0) << markdown.err;
   EXPECT_NE(markdown.out.find("\n- tsc_ghz: unknown\n"), std::string::npos) << markdown.out;

   // Google Benchmark's format: no rate in the context, real time the
   // cycles at an assumed rate, as the context says, and the CPU time, too
   // coarse in every cell, the same.
   const ProgramRun gbench({VECSUM_REPORT, "--gbench-json"}, saved.str());
   ASSERT_EQ(gbench.status, 0) << gbench.err;
   const Json document = Json::parse(gbench.out);
   const std::vector<std::string> keys = document["context"].keys();
   EXPECT_EQ(std::count(keys.begin(), keys.end(), "mhz_per_cpu"), 0);
   EXPECT_EQ(document["context"]["tsc_ghz"].string, "unknown");
   EXPECT_EQ(document["context"]["real_time"].string,
             "time-stamp-counter cycles at an assumed 1000 MHz: the readings tell no rate");
   for (const Json& entry : document["benchmarks"].items) {
      EXPECT_EQ(entry["real_time"].number, entry["cpu_time"].number) << entry["name"].string;
      if (entry["run_type"].string == "iteration") {
         EXPECT_EQ(entry["real_time"].number, 5000) << entry["name"].string;
      }
   }

   // The chart says the rate is not known, not "unknown GHz".
   const Summary summary(runs, "2024-05-06T07:08:09Z");
   std::ostringstream chart;
   SvgChart::write(chart, summary);
   EXPECT_NE(chart.str().find("time-stamp counter rate unknown \xc2\xb7 taken"), std::string::npos);
   EXPECT_EQ(chart.str().find("GHz"), std::string::npos);

   // Where one cell of each run is fine enough, its readings give the rate:
   // 3e5 cycles in 100 us, 3 GHz.
   for (Readings& run : runs) {
      run.results.cycles[1][PureC][5] = 3e5L;
      run.results.cpuTime[1][PureC][5] = 100e-6L;
   }
   std::ostringstream fine;
   SavedReadings::write(fine, runs);
   const ProgramRun rated({VECSUM_REPORT, "--gbench-json"}, fine.str());
   ASSERT_EQ(rated.status, 0) << rated.err;
   const Json withRate = Json::parse(rated.out);
   EXPECT_EQ(withRate["context"]["mhz_per_cpu"].number, 3000);
   EXPECT_EQ(withRate["context"]["real_time"].string,
             "time-stamp-counter cycles at 3000 MHz, the rate the readings' CPU times imply "
             "(tsc_ghz 3) to two significant digits: the readings hold no measured rate");
   std::ostringstream ratedChart;
   SvgChart::write(ratedChart, Summary(runs, ""));
   EXPECT_NE(ratedChart.str().find("time-stamp counter 3 GHz \xc2\xb7 taken"), std::string::npos);
}

TEST(VecsumReportOutput, MarkdownGivesTheCostOfEachStyleFirstThenATableOfTheCells) {
   // Six runs of the same readings: "dynamic vectors" 1, "overloaded ops."
   // 2 and "pure c" 3 cycles per element, 10 times that for 10 vectors; a
   // processor name that Markdown would take for markup.
   std::vector<Readings> runs(6, Samples::perElement(100000, 1, 0.5));
   // Each run taken at a time of its own: a run given twice is refused.
   for (std::size_t r = 0; r < runs.size(); ++r) {
      runs[r].processor = "Test | processor *x*";
      runs[r].taken = "2024-01-02T03:04:0" + std::to_string(r) + "Z";
   }
   std::ostringstream saved;
   SavedReadings::write(saved, runs);
   const ProgramRun run({VECSUM_REPORT, "--markdown"}, saved.str());
   ASSERT_EQ(run.status, 0) << run.err;
   EXPECT_EQ(run.err, "");
   const std::vector<std::string> lines = Samples::lines(run.out);
   ASSERT_GT(lines.size(), 20u);
   EXPECT_EQ(lines[0], "dynamic vectors take 0.333 [0.333, 0.333] times the cycles of pure c, "
                       "overloaded ops. 0.667 [0.667, 0.667] times (over all 12 cells, 6 runs)");
   EXPECT_EQ(lines[1], "");
   EXPECT_EQ(lines[2], "| cell | pure c | dynamic vectors | overloaded ops. | dynamic vectors / "
                       "pure c | overloaded ops. / pure c |");
   EXPECT_EQ(lines[3], "|:---|---:|---:|---:|---:|---:|");
   int row = 4;
   for (int sum = 0; sum < Layout::sumCount; ++sum)
      for (int size = 0; size < Layout::sizeCount; ++size) {
         const std::string scale = sum == 0 ? "" : "0";
         EXPECT_EQ(lines[row++], "| " + std::to_string(Layout::vectors[sum]) + " vectors, size " +
                                     std::to_string(Layout::size(size)) + " | 3" + scale + " | 1" +
                                     scale + " | 2" + scale +
                                     " | 0.333 [0.333, 0.333] | 0.667 [0.667, 0.667] |");
      }
   EXPECT_EQ(lines[row], "");
   // The context as a list, its markup escaped; no warning for these runs.
   EXPECT_NE(run.out.find("\n- processor: Test \\| processor \\*x\\*\n"), std::string::npos)
       << run.out;
   EXPECT_NE(run.out.find("\n- runs: 6\n"), std::string::npos);
   EXPECT_EQ(run.out.find("warning"), std::string::npos) << run.out;

   // Two runs, one with a CPU time of 0: no intervals, one cell too coarse.
   runs.resize(2);
   runs[1].results.cpuTime[1][OverloadedOps][4] = 0;
   std::ostringstream two;
   SavedReadings::write(two, runs);
   const ProgramRun warned({VECSUM_REPORT, "--markdown"}, two.str());
   ASSERT_EQ(warned.status, 0) << warned.err;
   EXPECT_EQ(Samples::lines(warned.out)[0],
             "dynamic vectors take 0.333 times the cycles of pure c, overloaded ops. 0.667 times "
             "(over all 12 cells, 2 runs)");
   EXPECT_NE(warned.out.find("\n- **warning:** 2 runs: the style ratios have an interval from 6 "
                             "runs on\n"),
             std::string::npos)
       << warned.out;
   EXPECT_NE(warned.out.find("\n- **warning:** 1 cell with CPU times under 100 us of getrusage's "
                             "user time, 0 included: the kernel splits the process's run time "
                             "into user and system time by scheduler ticks, so that a short "
                             "stretch can read 0 or a share far off, left out of nanoseconds per "
                             "element: 10 vectors, overloaded ops., 2000\n"),
             std::string::npos)
       << warned.out;
   // Each warning once: not also as a line of the context.
   EXPECT_EQ(warned.out.find("warning_"), std::string::npos) << warned.out;
   EXPECT_EQ(Samples::occurrences(warned.out, "the style ratios have an interval"), 1u);
   // Of the process clock, the reason is its own.
   for (Readings& run : runs)
      run.cpuClock = "process";
   std::ostringstream process;
   SavedReadings::write(process, runs);
   const ProgramRun processWarned({VECSUM_REPORT, "--markdown"}, process.str());
   ASSERT_EQ(processWarned.status, 0) << processWarned.err;
   EXPECT_NE(
       processWarned.out.find("\n- **warning:** 1 cell with CPU times under 100 us of the "
                              "process clock (CLOCK\\_PROCESS\\_CPUTIME\\_ID), where the timer's "
                              "own calls weigh half a percent and more, left out of "
                              "nanoseconds per element: 10 vectors, overloaded ops., 2000\n"),
       std::string::npos)
       << processWarned.out;

   // One output at a time.
   const ProgramRun both({VECSUM_REPORT, "--markdown", "--gbench-json"}, two.str());
   EXPECT_EQ(both.status, 2);
   EXPECT_EQ(both.err,
             "vecsum-report: choose one of --json, --markdown and --gbench-json; try --help\n");
}

TEST(VecsumReportOutput, ChartHasAPanelPerSumAndALineAndBandPerStyle) {
   const Summary summary({Samples::perElement(100, 1, 0.5), Samples::perElement(100, 3, 1.5)},
                         "2024-05-06T07:08:09Z");
   std::ostringstream out;
   SvgChart::write(out, summary);
   const std::string svg = out.str();
   const auto count = [&](const std::string& what) { return Samples::occurrences(svg, what); };
   EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
   EXPECT_EQ(count("<g class=\"panel\""), 2u);
   EXPECT_EQ(count("<polyline class=\"median\""), 6u);
   EXPECT_EQ(count("<path class=\"band\""), 6u);
   for (const char* text :
        {"addition of 2 vectors", "addition of 10 vectors", "CPU cycles per element", "vector size",
         "Test processor", "dynamic vectors", "overloaded ops.", "pure c", ">510<", ">515<"})
      EXPECT_NE(svg.find(text), std::string::npos) << text;
   // Every size at a place of its own: six positions in each panel of cycles.
   const std::string cycles = svg.substr(svg.find("<g class=\"panel\""));
   std::set<std::string> positions;
   const std::string circle = "<circle cx=\"";
   for (std::size_t at = cycles.find(circle); at != std::string::npos;
        at = cycles.find(circle, at + 1))
      positions.insert(cycles.substr(at + circle.size(),
                                     cycles.find('"', at + circle.size()) - at - circle.size()));
   EXPECT_EQ(positions.size(), 2u * Layout::sizeCount);
}

TEST(VecsumReportOutput, ChartShowsTheRatiosToPureCWithTheirIntervals) {
   // Two runs are too few for an interval, six are enough; every run has
   // the same ratios: "dynamic vectors" 1 / 3 and "overloaded ops." 2 / 3 of
   // "pure c".
   for (const int runs : {2, 6}) {
      const Summary summary(std::vector<Readings>(runs, Samples::perElement(100, 1, 0.5)),
                            "2024-05-06T07:08:09Z");
      std::ostringstream out;
      SvgChart::write(out, summary);
      const std::string svg = out.str();
      const auto count = [&](const std::string& what) { return Samples::occurrences(svg, what); };
      EXPECT_EQ(count("<g class=\"cost-panel\" data-ratio=\"dynamic vectors / pure c\""), 1u);
      EXPECT_EQ(count("<g class=\"cost-panel\" data-ratio=\"overloaded ops. / pure c\""), 1u);
      // Ahead of the cycles: the answer comes first.
      EXPECT_LT(svg.find("cost-panel"), svg.find("<g class=\"panel\""));
      EXPECT_EQ(count("<line class=\"unity\""), 2u);
      EXPECT_EQ(count("<circle class=\"cost\""), 2u * 2 * Layout::sizeCount);
      EXPECT_EQ(count("<circle class=\"cost\" data-sum=\"10 vectors\" data-size=\"515\""), 2u);
      EXPECT_EQ(count("<line class=\"cost-interval\""), runs == 6 ? 24u : 0u);
      // The 12 points of each and the line over all cells.
      EXPECT_EQ(count(": 0.333"), 12u + 1);
      EXPECT_EQ(count(": 0.667"), 12u + 1);
      EXPECT_EQ(count("over all 12 cells: 0.333"), 1u);
      EXPECT_EQ(count("no 95% intervals: 2 runs, 6 needed"), runs == 2 ? 1u : 0u);
   }
}

} // namespace
