// vecsum-report --gbench-json against what Google Benchmark itself writes: a
// tiny benchmark built with the installed library (GBENCH_REFERENCE) run with
// --benchmark_format=json --benchmark_repetitions=3 gives the reference, and
// the runs of vecsum-report must have its keys, in its order, with its types,
// and its aggregates computed as it computes them. Skipped where the library
// is not installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "programs/common/Layout.h"
#include "programs/vecsum-report/input/Readings.h"
#include "programs/vecsum-report/input/SavedReadings.h"
#include "programs/vecsum-report/output/GbenchJsonWriter.h"
#include "programs/vecsum-report/statistics/MannWhitney.h"
#include "tests/programs/vecsum-report/Draws.h"
#include "tests/programs/vecsum-report/Samples.h"
#include "tests/support/Json.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ScratchDirectory.h"

namespace {

using namespace vecsum;

// The members that Google Benchmark writes as whole numbers.
const std::set<std::string> wholeNumbers = {"family_index", "per_family_instance_index",
                                            "repetitions",  "repetition_index",
                                            "threads",      "iterations",
                                            "num_cpus",     "mhz_per_cpu",
                                            "level",        "size",
                                            "num_sharing"};

const char* typeName(Json::Type type) {
   static const char* const names[] = {"null", "boolean", "number", "string", "array", "object"};
   return names[type];
}

// `actual` has the members of `reference` first, in their order and of their
// types (whole numbers where the reference has them, and objects and arrays
// of the same shape, item by item as the reference's first); members after
// them only where `extra` allows, of the type it names.
void expectShape(const Json& actual, const Json& reference, const std::string& where,
                 Json::Type extra = Json::Null) {
   ASSERT_EQ(actual.type, reference.type) << where;
   if (reference.type == Json::Array) {
      if (reference.items.empty())
         return;
      ASSERT_FALSE(actual.items.empty()) << where << ": an empty array";
      for (std::size_t i = 0; i < actual.items.size(); ++i)
         expectShape(actual.items[i], reference.items[0], where + "[" + std::to_string(i) + "]");
      return;
   }
   if (reference.type != Json::Object)
      return;
   ASSERT_GE(actual.members.size(), reference.members.size()) << where;
   for (std::size_t i = 0; i < reference.members.size(); ++i) {
      const auto& [key, value] = reference.members[i];
      const std::string at = where + "." + key;
      ASSERT_EQ(actual.members[i].first, key) << where << ": member " << i;
      expectShape(actual.members[i].second, value, at);
      if (wholeNumbers.count(key) != 0 && value.type == Json::Number) {
         EXPECT_EQ(value.number, std::floor(value.number)) << "reference " << at;
         EXPECT_EQ(actual.members[i].second.number, std::floor(actual.members[i].second.number))
             << at;
      }
   }
   for (std::size_t i = reference.members.size(); i < actual.members.size(); ++i)
      EXPECT_EQ(typeName(actual.members[i].second.type), std::string(typeName(extra)))
          << where << ": the member " << actual.members[i].first << " beyond the reference";
}

// The entries of one benchmark: its repetitions, then its aggregates.
std::vector<const Json*> family(const Json& document, double index) {
   std::vector<const Json*> entries;
   for (const Json& entry : document["benchmarks"].items)
      if (entry["family_index"].number == index)
         entries.push_back(&entry);
   return entries;
}

double mean(const std::vector<double>& values) {
   double sum = 0;
   for (const double v : values)
      sum += v;
   return sum / static_cast<double>(values.size());
}

// The aggregates of `entries` are what Google Benchmark computes from its
// repetitions: mean, median, sample standard deviation and its coefficient
// of variation, of real and CPU time.
void expectAggregates(const std::vector<const Json*>& entries, const std::string& where) {
   std::vector<const Json*> repetitions;
   for (const Json* entry : entries)
      if ((*entry)["run_type"].string == "iteration")
         repetitions.push_back(entry);
   ASSERT_GE(repetitions.size(), 2u) << where;
   for (std::size_t r = 0; r < repetitions.size(); ++r) {
      EXPECT_EQ((*repetitions[r])["repetition_index"].number, static_cast<double>(r)) << where;
      EXPECT_EQ((*repetitions[r])["repetitions"].number, repetitions.size()) << where;
      EXPECT_EQ((*repetitions[r])["name"].string, (*repetitions[r])["run_name"].string) << where;
   }
   for (const char* measure : {"real_time", "cpu_time"}) {
      std::vector<double> values;
      for (const Json* entry : repetitions)
         values.push_back((*entry)[measure].number);
      std::vector<double> sorted = values;
      std::sort(sorted.begin(), sorted.end());
      const std::size_t n = sorted.size();
      const double median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
      const double m = mean(values);
      double squares = 0;
      for (const double v : values)
         squares += (v - m) * (v - m);
      const double deviation = std::sqrt(squares / static_cast<double>(n - 1));
      int found = 0;
      for (const Json* entry : entries) {
         if ((*entry)["run_type"].string != "aggregate")
            continue;
         const std::string name = (*entry)["aggregate_name"].string;
         EXPECT_EQ((*entry)["name"].string, (*entry)["run_name"].string + "_" + name) << where;
         EXPECT_EQ((*entry)["iterations"].number, n) << where;
         // The cv of readings that are all 0 (a CPU clock too coarse for so
         // few repetitions) is written as 0, like their deviation.
         const double expected = name == "mean"     ? m
                                 : name == "median" ? median
                                 : name == "stddev" ? deviation
                                 : name == "cv"     ? (m != 0 ? deviation / m : 0)
                                                    : NAN;
         if (std::isnan(expected))
            continue;
         ++found;
         EXPECT_NEAR((*entry)[measure].number, expected, 1e-9 * std::fabs(expected) + 1e-12)
             << where << ' ' << name << ' ' << measure;
      }
      EXPECT_EQ(found, 4) << where << ": mean, median, stddev and cv";
   }
}

TEST(VecsumReportGbench, TheRunsHaveTheShapeThatGoogleBenchmarkWrites) {
#ifndef GBENCH_REFERENCE
   GTEST_SKIP() << "Google Benchmark (libbenchmark-dev) is not installed: no reference to check "
                   "--gbench-json against";
#else
   const ProgramRun gbench({GBENCH_REFERENCE, "--benchmark_format=json",
                            "--benchmark_repetitions=3", "--benchmark_min_time=0.01"});
   ASSERT_EQ(gbench.status, 0) << gbench.err;
   const Json reference = Json::parse(gbench.out);
   const ProgramRun ours({VECSUM_REPORT, "--run", "3", "--repetitions", "100", "--gbench-json"});
   ASSERT_EQ(ours.status, 0) << ours.err;
   const Json document = Json::parse(ours.out);

   EXPECT_EQ(document.keys(), reference.keys());
   // Beyond Google Benchmark's own, the context holds vecsum's as custom
   // context: strings.
   expectShape(document["context"], reference["context"], "context", Json::String);

   // The reference: three repetitions, then the aggregates in its order.
   const std::vector<const Json*> expected = family(reference, 0);
   ASSERT_EQ(expected.size(), 3u + 4u);
   expectAggregates(expected, "reference");
   std::vector<std::string> sequence;
   for (const Json* entry : expected)
      sequence.push_back(
          (*entry)["run_type"].string + " " +
          ((*entry)["run_type"].string == "aggregate" ? (*entry)["aggregate_name"].string : ""));

   // Every cell a benchmark of its own in the same sequence, each entry the
   // shape of the reference's entry at its place; vecsum's counters (cycles)
   // are numbers after them, as user counters are.
   ASSERT_EQ(document["benchmarks"].items.size(), 36u * expected.size());
   for (int cell = 0; cell < 36; ++cell) {
      const std::vector<const Json*> entries = family(document, cell);
      ASSERT_EQ(entries.size(), expected.size()) << "cell " << cell;
      const std::string where = (*entries[0])["run_name"].string;
      for (std::size_t i = 0; i < entries.size(); ++i) {
         expectShape(*entries[i], *expected[i], where + " entry " + std::to_string(i),
                     Json::Number);
         const Json& entry = *entries[i];
         EXPECT_EQ(
             entry["run_type"].string + " " +
                 (entry["run_type"].string == "aggregate" ? entry["aggregate_name"].string : ""),
             sequence[i])
             << where;
         EXPECT_EQ(entry["time_unit"].string, (*expected[i])["time_unit"].string);
         if (entry["run_type"].string == "aggregate") {
            EXPECT_EQ(entry["aggregate_unit"].string, (*expected[i])["aggregate_unit"].string)
                << where;
         }
      }
      expectAggregates(entries, where);
      EXPECT_EQ((*entries[0])["iterations"].number, 100) << where;
      EXPECT_GT((*entries[0])["cpu_time"].number + (*entries[0])["real_time"].number, 0) << where;
   }
#endif
}

TEST(VecsumReportGbench, SavedRunsAreBenchmarksWithTheirOwnContext) {
   // 1 cycle and 0.5 ns per element (times style + 1, times 10 for 10
   // vectors), 100000 repetitions, taken 2024-01-02T03:04:05Z: a counter of 2
   // GHz.
   for (const std::size_t runs : {1, 2}) {
      std::vector<Readings> taken(runs, Samples::perElement(100000, 1, 0.5));
      // A run given twice is refused: the second a second later.
      if (runs == 2)
         taken[1].taken = "2024-01-02T03:04:06Z";
      std::ostringstream saved;
      SavedReadings::write(saved, taken);
      const ProgramRun run({VECSUM_REPORT, "--gbench-json"}, saved.str());
      ASSERT_EQ(run.status, 0) << run.err;
      const Json document = Json::parse(run.out);
      const Json& context = document["context"];
      EXPECT_EQ(context["date"].string, "2024-01-02T03:04:05+00:00");
      EXPECT_EQ(context["mhz_per_cpu"].number, 2000);
      EXPECT_EQ(context["processor"].string, "Test processor");
      // Nothing of the machine that reads them: the readings do not tell it.
      const std::vector<std::string> keys = context.keys();
      for (const char* key : {"host_name", "executable", "num_cpus", "caches", "load_avg"})
         EXPECT_EQ(std::count(keys.begin(), keys.end(), key), 0) << key;

      const std::size_t perCell = runs == 1 ? 1 : runs + 4;
      const Json& benchmarks = document["benchmarks"];
      ASSERT_EQ(benchmarks.items.size(), 36 * perCell);
      for (int sum = 0; sum < Layout::sumCount; ++sum)
         for (int style = 0; style < Layout::styleCount; ++style)
            for (int size = 0; size < Layout::sizeCount; ++size) {
               const std::size_t cell =
                   (sum * Layout::styleCount + style) * Layout::sizeCount + size;
               const Json& first = benchmarks[cell * perCell];
               const std::string name = std::string(style == DynamicVectors  ? "dynamic_vectors"
                                                    : style == OverloadedOps ? "overloaded_ops"
                                                                             : "pure_c") +
                                        "/vectors:" + std::to_string(Layout::vectors[sum]) +
                                        "/size:" + std::to_string(Layout::size(size));
               EXPECT_EQ(first["name"].string, name);
               EXPECT_EQ(first["family_index"].number, cell);
               EXPECT_EQ(first["iterations"].number, 100000);
               // Per iteration: the cell's elements times its factor.
               const double elements = Layout::size(size) * (style + 1) * (sum == 0 ? 1 : 10);
               EXPECT_NEAR(first["cpu_time"].number, 0.5 * elements, 1e-9 * elements) << name;
               EXPECT_NEAR(first["real_time"].number, 0.5 * elements, 1e-9 * elements) << name;
               EXPECT_NEAR(first["cycles"].number, elements, 1e-9 * elements) << name;
               if (runs > 1) {
                  EXPECT_EQ(benchmarks[cell * perCell + runs]["name"].string, name + "_mean");
               }
            }
   }
}

// The U test of Google Benchmark's compare.py, as it runs it on two files:
// per benchmark name, over the repetitions of one measure (real_time or
// cpu_time), SciPy's two-sided Mann-Whitney U with its normal approximation
// (what it uses for more than 8 values a side), tie correction and
// continuity correction. Returns U (the pairs in which `fresh` is the
// larger, ties counting a half) and p.
struct UTest {
   double u = 0, p = 1;
};

UTest scipyUTest(const std::vector<double>& base, const std::vector<double>& fresh) {
   UTest result;
   for (const double a : base)
      for (const double b : fresh)
         result.u += b > a ? 1 : b == a ? 0.5 : 0;
   std::vector<double> all = base;
   all.insert(all.end(), fresh.begin(), fresh.end());
   std::sort(all.begin(), all.end());
   double ties = 0;
   for (std::size_t i = 0; i < all.size();) {
      std::size_t j = i;
      while (j < all.size() && all[j] == all[i])
         ++j;
      const double t = static_cast<double>(j - i);
      ties += t * t * t - t;
      i = j;
   }
   const double n1 = static_cast<double>(base.size()), n2 = static_cast<double>(fresh.size());
   const double n = n1 + n2;
   const double mu = n1 * n2 / 2;
   const double sigma = std::sqrt(n1 * n2 / 12 * ((n + 1) - ties / (n * (n - 1))));
   const double z = (std::max(result.u, n1 * n2 - result.u) - mu - 0.5) / sigma;
   result.p = std::min(1.0, std::erfc(z / std::sqrt(2.0)));
   return result;
}

// The measure `key` of the repetitions of benchmark `name`.
std::vector<double> repetitionsOf(const Json& document, const std::string& name, const char* key) {
   std::vector<double> values;
   for (const Json& entry : document["benchmarks"].items)
      if (entry["run_type"].string == "iteration" && entry["name"].string == name)
         values.push_back(entry[key].number);
   return values;
}

// Two files of one machine, as compare.py reads them: their real_time ranks
// the runs as their cycles per element do, so that its U test gives, cell for
// cell, what it gives on the cycles themselves, and the p-values of
// vecsum-report compare where computed as compare computes them. The two
// files' CPU times imply rates that differ in the third digit (2.599 and
// 2.6 GHz in the case that showed it), as a different share of other work
// makes them: at such a rate each, the runs of one side would move against
// the other's. And no cpu_time is 0, not even of a CPU time that read 0.
TEST(VecsumReportGbench, TwoFilesOfOneMachineRankTheirRunsAsCompareDoes) {
   ScratchDirectory scratch;
   Draws draws(41);
   // 100000 repetitions: every CPU time is a millisecond or more, fine to
   // read, but the one that read 0.
   std::vector<Readings> sides[2] = {draws.runs(10, 0.004, -1, -1, -1, 1, false, 100000),
                                     draws.runs(10, 0.004, 1, PureC, 2, 1.01, false, 100000)};
   for (int side = 0; side < 2; ++side)
      for (std::size_t r = 0; r < sides[side].size(); ++r) {
         Readings& run = sides[side][r];
         run.tscMhz = 1000;
         run.cpuClock = "process";
         run.taken = "2024-01-02T03:0" + std::to_string(side * 5 + r / 5) + ":0" +
                     std::to_string(r % 5) + "Z";
         for (auto& perSum : run.results.cpuTime)
            for (auto& perStyle : perSum)
               for (long double& seconds : perStyle)
                  seconds *= side == 0 ? 1 : 1.003;
      }
   // A CPU time that read 0, as getrusage gives for a short stretch.
   sides[0][2].results.cpuTime[TwoVectors][PureC][0] = 0;
   const char* const names[2] = {"base.txt", "new.txt"};
   Json documents[2];
   for (int side = 0; side < 2; ++side) {
      std::ostringstream saved;
      SavedReadings::write(saved, sides[side]);
      scratch.write(names[side], saved.str());
      const ProgramRun run({VECSUM_REPORT, "--gbench-json", names[side]}, "", scratch.path());
      ASSERT_EQ(run.status, 0) << run.err;
      documents[side] = Json::parse(run.out);
      EXPECT_EQ(documents[side]["context"]["mhz_per_cpu"].number, 1000) << names[side];
      // Every time is above 0: of the repetitions, their means and medians
      // (a deviation of these fixed CPU times is 0, and is no time).
      for (const Json& entry : documents[side]["benchmarks"].items)
         if (entry["run_type"].string == "iteration" || entry["aggregate_name"].string == "mean" ||
             entry["aggregate_name"].string == "median") {
            EXPECT_GT(entry["cpu_time"].number, 0) << names[side] << ' ' << entry["name"].string;
         }
   }
   const ProgramRun compared({VECSUM_REPORT, "compare", "--json", names[0], names[1]}, "",
                             scratch.path());
   ASSERT_EQ(compared.status, 0) << compared.err;
   const Json comparison = Json::parse(compared.out);

   int significant = 0;
   for (int sum = 0; sum < Layout::sumCount; ++sum)
      for (int style = 0; style < Layout::styleCount; ++style)
         for (int size = 0; size < Layout::sizeCount; ++size) {
            const std::string name = GbenchJsonWriter::benchmarkName(sum, style, size);
            const std::size_t cell = (sum * Layout::styleCount + style) * Layout::sizeCount + size;
            std::vector<double> cycles[2], logs[2];
            for (int side = 0; side < 2; ++side)
               for (const Readings& run : sides[side]) {
                  const double perElement = static_cast<double>(
                      run.results.cycles[sum][style][size] / run.repetitions / Layout::size(size));
                  cycles[side].push_back(perElement);
                  logs[side].push_back(std::log(perElement));
               }
            const UTest onCycles = scipyUTest(cycles[0], cycles[1]);
            const std::vector<double> real[2] = {repetitionsOf(documents[0], name, "real_time"),
                                                 repetitionsOf(documents[1], name, "real_time")};
            ASSERT_EQ(real[0].size(), 10u) << name;
            ASSERT_EQ(real[1].size(), 10u) << name;
            const UTest onReal = scipyUTest(real[0], real[1]);
            EXPECT_EQ(onReal.u, onCycles.u) << name << ": compare.py's real_time U";
            EXPECT_EQ(onReal.p, onCycles.p) << name;

            // vecsum-report compare's own p-value, recomputed from real_time
            // as compare computes it from the cycles, is the same; and so is
            // the test's answer at its alpha.
            std::vector<double> realLogs[2];
            for (int side = 0; side < 2; ++side)
               for (const double value : real[side])
                  realLogs[side].push_back(std::log(value));
            const double p = MannWhitney(realLogs[0], realLogs[1], 0.05).p();
            const double reported = comparison["cells"][cell]["p_value"].number;
            EXPECT_NEAR(p, reported, 5e-6 * reported) << name;
            EXPECT_NEAR(MannWhitney(logs[0], logs[1], 0.05).p(), reported, 5e-6 * reported) << name;
            significant += p <= 0.05 ? 1 : 0;

            // cpu_time: the CPU time, or where some run's is too short to
            // read, the counter's time, said so by a counter.
            const bool coarse = sum == TwoVectors && style == PureC && size == 0;
            const std::vector<double> cpu = repetitionsOf(documents[0], name, "cpu_time");
            for (std::size_t r = 0; r < cpu.size(); ++r)
               if (coarse) {
                  EXPECT_EQ(cpu[r], real[0][r]) << name;
               } else {
                  EXPECT_NE(cpu[r], real[0][r]) << name;
               }
            for (const Json& entry : documents[0]["benchmarks"].items)
               if (entry["run_name"].string == name) {
                  const std::vector<std::string> keys = entry.keys();
                  const bool flagged =
                      std::count(keys.begin(), keys.end(), "cpu_time_from_cycles") != 0;
                  EXPECT_EQ(flagged, coarse) << name;
                  if (flagged) {
                     EXPECT_EQ(entry["cpu_time_from_cycles"].number, 1) << name;
                  }
               }
         }
   // The one slower cell, at least, tells apart; the rest are alike.
   EXPECT_GE(significant, 1);
   EXPECT_LE(significant, 6);
}

} // namespace
