#include "programs/vecsum-report/output/GbenchJsonWriter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <ctime>

#include "programs/common/Format.h"
#include "programs/common/Layout.h"
#include "programs/common/statistics/Statistics.h"
#include "programs/vecsum-report/output/ContextLines.h"
#include "programs/vecsum-report/output/JsonWriter.h"
#include "programs/vecsum-report/runs/Context.h"

namespace vecsum {

namespace {

// A number as Google Benchmark writes one: 17 significant digits; a value
// that is not finite, which JSON has no number for, as 0.
std::string number(double value) {
   char text[40];
   std::snprintf(text, sizeof text, "%.17g", std::isfinite(value) ? value : 0.0);
   return text;
}

// The rate of the counter that real_time is cycles at, in whole MHz, and
// what it is: the rate measured during the runs (saved with them as
// tsc_mhz, the median where they differ), the same whole number for every
// run of one machine; for readings without it, the rate that their CPU
// times imply (the summary's tsc_ghz) rounded to two significant digits,
// so that two files of one machine mostly share it although their
// estimates differ in the third digit; where neither is known, an assumed
// 1000 MHz, and no mhz_per_cpu.
struct Rate {
   long mhz = 1000;
   bool known = false;
   std::string description;

   static Rate of(const std::vector<Readings>& runs, const Summary& summary) {
      std::vector<long> measured;
      for (const Readings& run : runs)
         if (run.tscMhz > 0)
            measured.push_back(run.tscMhz);
      Rate rate;
      if (!measured.empty() && measured.size() == runs.size()) {
         std::sort(measured.begin(), measured.end());
         rate.mhz = measured[(measured.size() - 1) / 2];
         rate.known = true;
         rate.description = "time-stamp-counter cycles at " + std::to_string(rate.mhz) +
                            " MHz, the rate measured during the runs (tsc_mhz)";
         return rate;
      }
      const double ghz = static_cast<double>(summary.tscGhz().value_or(0));
      if (ghz > 0) {
         const std::string estimate = summary.number(*summary.tscGhz(), Summary::tscDigits);
         const double unit = std::pow(10.0, std::floor(std::log10(ghz)) - 1);
         rate.mhz = std::lround(std::round(ghz / unit) * unit * 1000);
         rate.known = true;
         rate.description = "time-stamp-counter cycles at " + std::to_string(rate.mhz) +
                            " MHz, the rate the readings' CPU times imply (tsc_ghz " + estimate +
                            ") to two significant digits: the readings hold no measured rate";
         return rate;
      }
      rate.description = "time-stamp-counter cycles at an assumed 1000 MHz: the readings tell "
                         "no rate";
      return rate;
   }
};

// The figures of one repetition, or of one aggregate, per iteration;
// `fromCycles`: its cpu_time is real_time (a CPU time too short to read).
struct Figures {
   double real, cpu, cycles, cyclesPerElement;
   bool fromCycles = false;
};

enum Statistic { Mean, Median, Deviation, Variation };
struct Aggregate {
   const char* name;
   const char* unit;
   Statistic statistic;
};
constexpr Aggregate aggregates[] = {{"mean", "time", Mean},
                                    {"median", "time", Median},
                                    {"stddev", "time", Deviation},
                                    {"cv", "percentage", Variation}};

// Writes the members of an object or the items of an array, separated
// by commas, each on a line of its own.
class Members {
public:
   Members(std::ostream& out, const char* indent)
       : out(out)
       , indent(indent) {}
   // `key` empty: an item of an array.
   void add(const std::string& key, const std::string& value) {
      out << (first ? "\n" : ",\n") << indent;
      if (!key.empty())
         out << JsonWriter::string(key) << ": ";
      out << value;
      first = false;
   }

private:
   std::ostream& out;
   const char* indent;
   bool first = true;
};

std::string entry(const std::string& name, const std::string& runName, int family,
                  std::size_t repetitions, const char* type, const std::string& specific,
                  const std::string& iterations, const Figures& figures) {
   return "{\"name\": " + JsonWriter::string(name) +
          ", \"family_index\": " + std::to_string(family) +
          ", \"per_family_instance_index\": 0, \"run_name\": " + JsonWriter::string(runName) +
          ", \"run_type\": " + JsonWriter::string(type) +
          ", \"repetitions\": " + std::to_string(repetitions) +
          (std::string(type) == "iteration" ? ", " + specific + ", \"threads\": 1"
                                            : ", \"threads\": 1, " + specific) +
          ", \"iterations\": " + iterations + ", \"real_time\": " + number(figures.real) +
          ", \"cpu_time\": " + number(figures.cpu) +
          ", \"time_unit\": \"ns\", \"cycles\": " + number(figures.cycles) +
          ", \"cycles_per_element\": " + number(figures.cyclesPerElement) +
          (figures.fromCycles ? ", \"cpu_time_from_cycles\": 1" : "") + "}";
}

// One statistic of the repetitions, figure by figure: the mean; the
// median (of an even count the mean of the middle two); the standard
// deviation of a sample (n - 1); its coefficient of variation, the
// deviation over the mean.
Figures aggregated(const std::vector<Figures>& figures, Statistic statistic) {
   double Figures::*const members[] = {&Figures::real, &Figures::cpu, &Figures::cycles,
                                       &Figures::cyclesPerElement};
   Figures result{};
   result.fromCycles = !figures.empty() && figures.front().fromCycles;
   for (double Figures::*member : members) {
      std::vector<double> values;
      for (const Figures& f : figures)
         values.push_back(f.*member);
      double mean = 0;
      for (const double v : values)
         mean += v / static_cast<double>(values.size());
      double squares = 0;
      for (const double v : values)
         squares += (v - mean) * (v - mean);
      const double deviation = std::sqrt(squares / static_cast<double>(values.size() - 1));
      std::vector<long double> wide(values.begin(), values.end());
      switch (statistic) {
      case Mean:
         result.*member = mean;
         break;
      case Median:
         result.*member = static_cast<double>(Statistics(wide).median());
         break;
      case Deviation:
         result.*member = deviation;
         break;
      case Variation:
         result.*member = mean != 0 ? deviation / mean : 0;
         break;
      }
   }
   return result;
}

// When the runs were taken, in Google Benchmark's form
// (2024-05-01T12:34:56+00:00): now for runs taken here, otherwise the
// first time the readings tell, or now when they tell none.
std::string date(const std::vector<Readings>& runs, bool here) {
   std::string taken;
   if (!here)
      for (const Readings& run : runs)
         if (taken.empty() && !run.taken.empty())
            taken = run.taken;
   if (taken.empty())
      taken = Format::isoDate(std::time(nullptr));
   // 2024-05-01T12:34:56Z
   return taken.substr(0, taken.size() - 1) + "+00:00";
}

// The caches as Google Benchmark lists them.
std::string caches(const std::vector<Context::Cache>& caches) {
   std::string result = "[";
   for (const Context::Cache& cache : caches)
      result += std::string(result.size() == 1 ? "" : ",") +
                "{\"type\": " + JsonWriter::string(cache.type) +
                ", \"level\": " + std::to_string(cache.level) +
                ", \"size\": " + std::to_string(cache.bytes) +
                ", \"num_sharing\": " + std::to_string(cache.sharing) + "}";
   return result + "]";
}

// The context: this machine where the runs are taken here, then what the
// readings tell.
void writeContext(std::ostream& out, const std::vector<Readings>& runs, const Summary& summary,
                  bool here, const Rate& rate) {
   Members context(out, "    ");
   context.add("date", JsonWriter::string(date(runs, here)));
   const Context::Machine machine = here ? Context::machine() : Context::Machine();
   if (here) {
      context.add("host_name", JsonWriter::string(machine.host));
      context.add("executable",
                  JsonWriter::string(machine.executable.empty() ? "unknown" : machine.executable));
      context.add("num_cpus", std::to_string(machine.processors));
   }
   if (rate.known)
      context.add("mhz_per_cpu", std::to_string(rate.mhz));
   if (here) {
      context.add("cpu_scaling_enabled", machine.scaling ? "true" : "false");
      context.add("caches", caches(machine.caches));
      if (machine.load)
         context.add("load_avg", "[" + number((*machine.load)[0]) + "," +
                                     number((*machine.load)[1]) + "," + number((*machine.load)[2]) +
                                     "]");
   }
   context.add("library_build_type", JsonWriter::string(summary.release() ? "release" : "debug"));
   // What vecsum knows beyond, as Google Benchmark's custom context:
   // strings.
   for (const ContextLines::Line& line : ContextLines::of(summary))
      if (line.key != "date")
         context.add(line.key, JsonWriter::string(ContextLines::shown(line.value)));
   context.add("real_time", JsonWriter::string(rate.description));
   context.add("cpu_time",
               JsonWriter::string("CPU time of the runs; in the cells whose CPU time is too "
                                  "short to read in some run (cpu_coarse), real_time, with "
                                  "the counter cpu_time_from_cycles 1"));
}

// A benchmark of every cell: its runs, then its aggregates.
void writeBenchmarks(std::ostream& out, const std::vector<Readings>& runs, const Summary& summary,
                     const Rate& rate) {
   Members benchmarks(out, "    ");
   int family = 0;
   for (int sum = 0; sum < Layout::sumCount; ++sum)
      for (int style = 0; style < Layout::styleCount; ++style)
         for (int size = 0; size < Layout::sizeCount; ++size, ++family) {
            const std::string name = GbenchJsonWriter::benchmarkName(sum, style, size);
            const bool coarse = summary.cell(sum, style, size).coarse;
            std::vector<Figures> figures;
            for (const Readings& run : runs) {
               const long double iterations = static_cast<long double>(run.repetitions);
               const long double cycles = run.results.cycles[sum][style][size] / iterations;
               const long double cpu = run.results.cpuTime[sum][style][size] / iterations * 1e9L;
               const long double real = cycles / (static_cast<long double>(rate.mhz) / 1000);
               figures.push_back({static_cast<double>(real),
                                  static_cast<double>(coarse ? real : cpu),
                                  static_cast<double>(cycles),
                                  static_cast<double>(cycles / Layout::size(size)), coarse});
            }
            for (std::size_t r = 0; r < runs.size(); ++r)
               benchmarks.add("", entry(name, name, family, runs.size(), "iteration",
                                        "\"repetition_index\": " + std::to_string(r),
                                        std::to_string(runs[r].repetitions), figures[r]));
            if (runs.size() < 2)
               continue;
            for (const Aggregate& aggregate : aggregates)
               benchmarks.add(
                   "",
                   entry(name + "_" + aggregate.name, name, family, runs.size(), "aggregate",
                         "\"aggregate_name\": " + JsonWriter::string(aggregate.name) +
                             ", \"aggregate_unit\": " + JsonWriter::string(aggregate.unit),
                         std::to_string(runs.size()), aggregated(figures, aggregate.statistic)));
         }
}

} // namespace

void GbenchJsonWriter::write(std::ostream& out, const std::vector<Readings>& runs,
                             const Summary& summary, bool here) {
   const Rate rate = Rate::of(runs, summary);
   out << "{\n  \"context\": {";
   writeContext(out, runs, summary, here, rate);
   out << "\n  },\n  \"benchmarks\": [";
   writeBenchmarks(out, runs, summary, rate);
   out << "\n  ]\n}\n";
}

std::string GbenchJsonWriter::benchmarkName(int sum, int style, int size) {
   std::string styleName;
   for (const char c : std::string(Layout::styleName(style)))
      if (c == ' ')
         styleName += '_';
      else if (c != '.')
         styleName += c;
   return styleName + "/vectors:" + std::to_string(Layout::vectors[sum]) +
          "/size:" + std::to_string(Layout::size(size));
}

} // namespace vecsum
