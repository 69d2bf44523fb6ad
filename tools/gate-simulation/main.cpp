// gate-simulation: the false alarms, the power and the coverage of
// vecsum-report compare's gate on synthetic readings, run in-process.
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <vector>

#include "programs/common/CommandLine.h"
#include "programs/common/Format.h"
#include "tools/gate-simulation/Simulation.h"

namespace {

const char* const usage =
    "usage: gate-simulation [--trials N] [--seed S] [--alpha A]\n"
    "\n"
    "Compares synthetic runs of 36 cells (log-normal noise of 1, 3, 6 and 10% per\n"
    "reading, 5, 10 and 30 runs a side) as vecsum-report compare does and prints,\n"
    "as tab-separated values: how often --fail-slower 0 fires with no change at all\n"
    "(false alarms over all cells), how often it cannot judge, how often the\n"
    "intervals hold the true ratio, and how often the gate finds a true slowdown of\n"
    "10% at 3% noise with 10 runs, in one cell or in all of them.\n"
    "\n"
    "  --trials N   comparisons per line (default 2000)\n"
    "  --seed S     seed of the generator (default 1)\n"
    "  --alpha A    the gate's level (default 0.05)\n"
    "  -h, --help   show this text\n"
    "  --version    show the version\n";

void line(const char* what, const vecsum::GateSimulation::Scenario& scenario,
          const vecsum::GateSimulation::Rates& rates) {
   std::cout << what << '\t' << vecsum::Format::number(scenario.sigma * 100) << '\t'
             << scenario.runs << '\t' << vecsum::Format::number(scenario.failSlower) << '\t'
             << rates.trials << '\t' << vecsum::Format::number(rates.firedRate(), 4) << '\t'
             << vecsum::Format::number(rates.unjudgedRate(), 4) << '\t'
             << vecsum::Format::number(rates.coverage(), 4) << std::endl;
}

} // namespace

int main(int argc, char** argv) {
   long trials = 2000, seed = 1;
   double alpha = 0.05;
   vecsum::CommandLine commandLine("gate-simulation", usage);
   commandLine.count("--trials", 1, 1000000, trials);
   commandLine.count("--seed", 1, 1000000000, seed);
   commandLine.decimal("--alpha", 0.0001, 0.5, alpha);
   const int status = commandLine.parse(argc, argv);
   if (status != vecsum::CommandLine::proceed)
      return status;

   vecsum::GateSimulation simulation(static_cast<std::uint64_t>(seed));
   std::cout << "# alpha: " << vecsum::Format::number(alpha) << '\n'
             << "# gate: --fail-slower PCT fires where a row's lower bound at confidence 1 - "
                "alpha / 37 lies above 1 + PCT / 100\n"
             << "scenario\tnoise_pct\truns\tfail_slower_pct\ttrials\tfired\tcould_not_judge\t"
                "coverage\n";
   for (const double sigma : {0.01, 0.03, 0.06, 0.10})
      for (const int runs : {5, 10, 30}) {
         vecsum::GateSimulation::Scenario scenario;
         scenario.sigma = sigma;
         scenario.runs = runs;
         scenario.alpha = alpha;
         line("no change", scenario, simulation.run(scenario, static_cast<int>(trials)));
      }
   for (const bool all : {false, true})
      for (const double limit : {0.0, 2.0, 5.0}) {
         vecsum::GateSimulation::Scenario scenario;
         scenario.factor = 1.10;
         scenario.allCells = all;
         scenario.failSlower = limit;
         scenario.alpha = alpha;
         line(all ? "10% slower in all cells" : "10% slower in one cell", scenario,
              simulation.run(scenario, static_cast<int>(trials)));
      }
   return 0;
}
