// gate-simulation: the false alarms, the power and the coverage of
// vecsum-report compare's gate and intervals on synthetic readings, run
// in-process.
#include <cstdint>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "programs/common/CommandLine.h"
#include "programs/common/Format.h"
#include "tools/gate-simulation/Simulation.h"

namespace {

using vecsum::GateSimulation;

// The defaults named here (500, 1, 0.05, 1) repeat the initial values in main, and the noise
// levels, shifts and run counts repeat the table in settings(). They are plain text, so a change
// in either place has to be made here too.
const char* const usage =
    "usage: gate-simulation [--trials N] [--seed S] [--alpha A] [--jobs J]\n"
    "                       [--only NAME] [--runs N] [--unpaired]\n"
    "\n"
    "Compares synthetic runs of 36 cells as vecsum-report compare does, in settings\n"
    "of log-normal noise of 1, 3 and 10% per reading, heavy tails, bimodal cells,\n"
    "whole runs shifted together (each run, or two neighbours alike), a drift of\n"
    "3% over NEW's runs and readings rounded to two digits; 6, 10 and 30 runs a\n"
    "side, taken one side after the other or interleaved. Prints, as\n"
    "tab-separated values, for each setting: how often --fail-slower 0 fires with\n"
    "no change (false gates, over all 37 rows), how often it cannot judge, how often\n"
    "the 95% intervals of judged cells hold the true ratio (no change; every cell\n"
    "3% slower), how often a cell 3% slower is called same at a threshold of 2%,\n"
    "how often --fail-slower 0 finds one cell 5% or 10% slower, how often the cell\n"
    "5% slower is called slower, and how often the\n"
    "drift line and the slow-run flag speak with no change.\n"
    "\n"
    "  --trials N   comparisons per setting and change (default 500)\n"
    "  --seed S     seed of the generator (default 1)\n"
    "  --alpha A    the gate's level (default 0.05)\n"
    "  --jobs J     settings simulated at once (default 1; the figures do not\n"
    "               depend on it)\n"
    "  --only NAME  only the settings of this name (\"heavy tails\", \"run shifts 5%\"),\n"
    "               each with the figures it has in the whole table\n"
    "  --runs N     only the settings of N runs a side (6, 10 or 30)\n"
    "  --unpaired   compare interleaved runs as two independent samples, as runs\n"
    "               from files are (the same readings as without it)\n"
    "  -h, --help   show this text\n"
    "  --version    show the version\n";

// The name is what --only is matched against, and it isn't unique: "log-normal" stands for three
// noise levels and "two digits" for two. It points to a string literal, so it stays valid after
// the table it was copied from is gone.
struct Setting {
   const char* name;
   GateSimulation::Scenario scenario;
};

// The settings, each of them for 6, 10 and 30 runs, taken apart and
// interleaved.
std::vector<Setting> settings(double alpha, bool unpaired) {
   // What distinguishes one row of the table from another before runs and order are added. Sigma
   // and drift are fractions, so 0.03 is 3%; digits of 0 leaves the readings unrounded.
   struct Kind {
      const char* name;
      double sigma;
      GateSimulation::Noise noise;
      GateSimulation::Shifts shifts;
      double drift;
      int digits;
   };
   // The order matters as well as the content: main derives each setting's seed from its position
   // in the expanded list. A kind inserted in the middle moves those after it to other seeds and
   // so changes their figures, while one added at the end leaves the earlier figures alone.
   const Kind kinds[] = {
       {"log-normal", 0.01, GateSimulation::LogNormal, GateSimulation::NoShifts, 0, 0},
       {"log-normal", 0.03, GateSimulation::LogNormal, GateSimulation::NoShifts, 0, 0},
       {"log-normal", 0.10, GateSimulation::LogNormal, GateSimulation::NoShifts, 0, 0},
       {"heavy tails", 0.03, GateSimulation::HeavyTails, GateSimulation::NoShifts, 0, 0},
       {"bimodal", 0.01, GateSimulation::Bimodal, GateSimulation::NoShifts, 0, 0},
       {"run shifts 5%", 0.01, GateSimulation::LogNormal, GateSimulation::RunShifts, 0, 0},
       {"neighbour shifts 5%", 0.01, GateSimulation::LogNormal, GateSimulation::NeighbourShifts, 0,
        0},
       {"drift 3%", 0.01, GateSimulation::LogNormal, GateSimulation::NoShifts, 0.03, 0},
       {"two digits", 0.01, GateSimulation::LogNormal, GateSimulation::NoShifts, 0, 2},
       {"two digits", 0.03, GateSimulation::LogNormal, GateSimulation::NoShifts, 0, 2},
   };
   std::vector<Setting> all;
   // Each kind yields six consecutive settings: 6, 10 and 30 runs taken apart, then the same
   // interleaved. Ten kinds make 60 settings, and "heavy tails", the fourth kind, takes indices 18
   // to 23.
   for (const Kind& kind : kinds)
      for (const bool interleaved : {false, true})
         for (const int runs : {6, 10, 30}) {
            // The factor and allCells fields are not set here, so they keep the values a new
            // Scenario starts with. The first simulation in line() relies on these meaning no
            // change.
            GateSimulation::Scenario scenario;
            scenario.sigma = kind.sigma;
            scenario.noise = kind.noise;
            scenario.shifts = kind.shifts;
            scenario.drift = kind.drift;
            scenario.digits = kind.digits;
            scenario.interleaved = interleaved;
            scenario.unpaired = unpaired;
            scenario.runs = runs;
            scenario.alpha = alpha;
            all.push_back({kind.name, scenario});
         }
   return all;
}

// One line of the table: the setting with no change, every cell 3% slower,
// one cell 5% and 10% slower.
std::string line(const Setting& setting, int trials, std::uint64_t seed) {
   using vecsum::Format;
   // Built once per line from the setting's own seed and used by no other line, so worker threads
   // share no generator and the result doesn't depend on which settings run beside it.
   GateSimulation simulation(seed);
   // A copy, because the factor and allCells are altered between the four simulations while the
   // setting itself is const and shared between threads.
   GateSimulation::Scenario scenario = setting.scenario;
   const GateSimulation::Rates none = simulation.run(scenario, trials);
   scenario.factor = 1.03;
   scenario.allCells = true;
   const GateSimulation::Rates three = simulation.run(scenario, trials);
   // Must be reset before the next two simulations: they measure the power to find a single slower
   // cell, and with allCells still true every cell would be slower.
   scenario.allCells = false;
   scenario.factor = 1.05;
   const GateSimulation::Rates five = simulation.run(scenario, trials);
   scenario.factor = 1.10;
   const GateSimulation::Rates ten = simulation.run(scenario, trials);
   const auto rate = [](double value) { return Format::number(value, 4); };
   const GateSimulation::Scenario& s = setting.scenario;
   // The test that compared the runs (the same in every comparison of a
   // setting, as it follows the runs alone).
   const std::string analysis = none.paired == none.trials ? "paired"
                                : none.paired == 0         ? "unpaired"
                                                           : "mixed";
   // The sixteen fields must stay in the order of the header that main prints, since nothing else
   // ties a value to its column. The name is made a std::string first because adding a char to a
   // const char* would move the pointer instead of appending.
   return std::string(setting.name) + '\t' + Format::number(s.sigma * 100) + '\t' +
          std::to_string(s.runs) + '\t' + (s.interleaved ? "interleaved" : "apart") + '\t' +
          analysis + '\t' + std::to_string(none.trials) + '\t' + rate(none.firedRate()) + '\t' +
          rate(none.unjudgedRate()) + '\t' + rate(none.coverage()) + '\t' + rate(three.coverage()) +
          '\t' + rate(GateSimulation::Rates::rate(three.same, three.changed)) + '\t' +
          rate(five.firedRate()) + '\t' + rate(ten.firedRate()) + '\t' +
          rate(GateSimulation::Rates::rate(five.slower, five.changed)) + '\t' +
          rate(GateSimulation::Rates::rate(none.drifted, none.trials)) + '\t' +
          rate(GateSimulation::Rates::rate(none.slowFlagged, none.trials)) + '\n';
}

} // namespace

int main(int argc, char** argv) {
   // Zero runs means that --runs wasn't given; the option's own range starts at 1, so the two
   // can't be confused.
   long trials = 500, seed = 1, jobs = 1, runs = 0;
   double alpha = 0.05;
   std::string only;
   bool unpaired = false;
   vecsum::CommandLine commandLine("gate-simulation", usage);
   commandLine.count("--trials", 1, 1000000, trials);
   commandLine.count("--seed", 1, 1000000000, seed);
   commandLine.decimal("--alpha", 0.0001, 0.5, alpha);
   commandLine.count("--jobs", 1, 64, jobs);
   commandLine.text("--only", "the name of a setting", only);
   commandLine.count("--runs", 1, 1000, runs);
   commandLine.flag("--unpaired", unpaired);
   const int status = commandLine.parse(argc, argv);
   if (status != vecsum::CommandLine::proceed)
      return status;

   // The whole table is built even when --only or --runs narrows it, so that an index, and with it
   // the seed, is the same in a partial run as in a full one.
   const std::vector<Setting> all = settings(alpha, unpaired);
   // The settings chosen, each with its seed of the whole table.
   bool named = only.empty(), sized = runs == 0;
   std::vector<std::size_t> chosen;
   // The name and the run count are checked for separately, so that each can have its own error
   // message. As every kind comes with every run count, finding both means that at least one
   // setting is chosen. A count such as 7 lies within the option's range but matches no setting,
   // and is caught below.
   for (std::size_t i = 0; i < all.size(); ++i) {
      named = named || only == all[i].name;
      sized = sized || runs == all[i].scenario.runs;
      if ((only.empty() || only == all[i].name) && (runs == 0 || runs == all[i].scenario.runs))
         chosen.push_back(i);
   }
   if (!named)
      return commandLine.wrong("--only needs the name of a setting, such as \"heavy tails\", "
                               "found \"" +
                               only + "\"");
   if (!sized)
      return commandLine.wrong("--runs needs 6, 10 or 30, found " + std::to_string(runs));
   // Sized before the threads start, so each writes only to its own elements and no lock is
   // needed. It also keeps the output in table order, whichever worker finishes first.
   std::vector<std::string> lines(chosen.size());
   std::vector<std::thread> workers;
   for (long worker = 0; worker < jobs; ++worker)
      workers.emplace_back([&, worker] {
         // Workers take the chosen settings in strides: with 4 jobs, worker 1 takes positions 1,
         // 5, 9 and so on. A worker whose number is past the end does nothing. The seed uses the
         // index in the whole table, not k: with seed 1, "heavy tails" at 10 runs gets 1019 and
         // 1022. The factor of 1000 keeps the seeds of different --seed values apart as long as
         // the table has at most 1000 settings.
         for (std::size_t k = static_cast<std::size_t>(worker); k < chosen.size();
              k += static_cast<std::size_t>(jobs))
            lines[k] = line(all[chosen[k]], static_cast<int>(trials),
                            static_cast<std::uint64_t>(seed) * 1000 + chosen[k]);
      });
   // The workers hold references to locals of main, and destroying a thread that hasn't been
   // joined ends the program, so all are joined before anything is printed.
   for (std::thread& worker : workers)
      worker.join();
   std::cout << "# alpha: " << vecsum::Format::number(alpha) << '\n'
             << "# gate: --fail-slower 0 fires where a row's lower bound at confidence 1 - "
                "alpha / 37 lies above 1; paired runs of exact readings: where a row's "
                "sign-flip statistic is reached by the largest over the 37 rows in at most "
                "alpha of the flips of whole pairs\n"
             << (unpaired ? "# pairing: interleaved runs compared as two independent samples\n"
                          : "")
             << "setting\tnoise_pct\truns\ttaken\tanalysis\ttrials\tfalse_gates\t"
                "could_not_judge\tcoverage\tcoverage_at_3pct\tsame_at_3pct\tpower_5pct\t"
                "power_10pct\tslower_5pct\tdrift_lines\tslow_flags\n";
   for (const std::string& text : lines)
      std::cout << text;
   // Flushing here brings a write error, such as a full disk, to light while it can still turn the
   // exit status into 1.
   return std::cout.flush() ? 0 : 1;
}
