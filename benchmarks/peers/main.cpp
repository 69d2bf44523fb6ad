// vecsum-peers: the two sums of vecsum-bench (a + b, and the ten-term
// a + b + c + c + b + b + a + c + b + a added from the left), axpy
// (y = alpha * x + y), the product of elements (z = x * y), sum(x) and
// dot(x, y), written with the ZKR expression templates, with four other
// libraries of the same kind (Eigen, std::valarray, xtensor, Armadillo), as a
// plain loop over raw pointers and as a hand-written intrinsics kernel at the
// build's vector width, timed side by side.
//
// The parts: Placement (where every buffer goes), Machine (the counter, the
// clock ratio, pinning), one file per contender (Zkr, Eigen, Valarray,
// Xtensor, Armadillo, PlainLoop, LimitKernel), Protocol (the timing and the
// checks), Floor (the least cycles the core allows), Digest (the bits of
// ZKR's reductions) and Tables (the output).
//
// Usage: vecsum-peers [--trials N] [--rounds N] [--core K] [--offset K]
//                     [--kernels LIST] [--goals FILE] (--help)

#include "benchmarks/peers/LimitKernel.h"
#include "benchmarks/peers/Machine.h"
#include "benchmarks/peers/Placement.h"
#include "benchmarks/peers/Protocol.h"
#include "benchmarks/peers/Tables.h"
#include "programs/common/CommandLine.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {
// Before anything else of this program runs, static constructors included:
// the instructions the build assumes must be there, or the program says which
// are missing and ends with status 1 (instead of dying of an illegal
// instruction). Compiled for plain x86-64, whatever the target flags, and
// calling nothing that was compiled with them.
__attribute__((constructor(101), target("arch=x86-64"))) void refuseMissingInstructions() {
   __builtin_cpu_init();
   const char* missing = nullptr; // the widest one missing
#if defined(__FMA__)
   if (!__builtin_cpu_supports("fma"))
      missing = "FMA";
#endif
#if defined(__AVX2__)
   if (!__builtin_cpu_supports("avx2"))
      missing = "AVX2";
#endif
#if defined(__AVX512F__)
   if (!__builtin_cpu_supports("avx512f"))
      missing = "AVX-512F";
#endif
   if (missing != nullptr) {
      const char text[] = "vecsum-peers: built for instructions this processor lacks: ";
      // Nothing is left to do if standard error fails; the results are unread.
      // NOLINTBEGIN(clang-analyzer-deadcode.DeadStores)
      ssize_t ignored = write(2, text, sizeof text - 1);
      ignored = write(2, missing, __builtin_strlen(missing));
      // NOLINTEND(clang-analyzer-deadcode.DeadStores)
      ignored = write(2, "\n", 1);
      (void)ignored;
      _exit(1);
   }
}
// The kernels of a list such as "2,axpy,dot" (their labels up to the first
// space); false for a name that is none of them, or an empty list.
bool chooseKernels(const std::string& list, peers::Options& options) {
   std::fill(options.kernels, options.kernels + peers::KernelCount, false);
   std::size_t start = 0;
   while (start <= list.size()) {
      const std::size_t end = std::min(list.find(',', start), list.size());
      const std::string name = list.substr(start, end - start);
      bool known = false;
      for (int k = 0; k < peers::KernelCount; ++k) {
         const std::string label = peers::Kernels[k].label;
         if (name == label.substr(0, label.find(' ')))
            known = options.kernels[k] = true;
      }
      if (!known)
         return false;
      start = end + 1;
   }
   return true;
}
} // namespace

int main(int argc, char** argv) {
   peers::Options options;
   vecsum::CommandLine commandLine(
       "vecsum-peers",
       std::string(
           "usage: vecsum-peers [--trials N] [--rounds N] [--core K] [--offset K]\n"
           "                    [--kernels LIST] [--goals FILE]\n"
           "\n"
           "Times six kernels at the six sizes of vecsum-bench: its 2-vector and 10-vector\n"
           "sums, axpy (y = alpha * x + y), the product of elements (z = x * y), sum(x) and\n"
           "dot(x, y), each with the ZKR expression templates, Eigen, std::valarray,\n"
           "xtensor, Armadillo, a plain loop and a hand-written kernel at the widest vectors\n"
           "of the build (here: ") +
           peers::LimitKernelName +
           "), side by side, by two protocols;\n"
           "checks every result (exit status 1 when one is wrong) and prints Markdown tables.\n"
           "\n"
           "  --trials N  trials per cell of the first protocol (default 201; a few suffice\n"
           "              to check the results)\n"
           "  --rounds N  rounds per cell of the second protocol, one long stretch per\n"
           "              contender each (default 5; 0 leaves it out)\n"
           "  --core K    the core to run on (default: the one idle the longest during a\n"
           "              quarter of a second)\n"
           "  --offset K  views K elements past the cache-line starts of their buffers\n"
           "              (default 0; 1 for destinations and operands off the cache lines)\n"
           "  --kernels LIST  the kernels to time, separated by commas, of 2, 10, axpy,\n"
           "              product, sum and dot (default: all)\n"
           "  --goals FILE  also write every goal of every cell to FILE, tab-separated:\n"
           "              kernel, size, kind, against, ratio, goal (met when ratio <= goal)\n"
           "  -h, --help  show this text\n"
           "  --version   show the version\n");
   commandLine.count("--trials", 1, 1000000, options.trials);
   commandLine.count("--rounds", 0, 10000, options.rounds);
   commandLine.count("--core", 0, CPU_SETSIZE - 1, options.core);
   commandLine.count("--offset", 0, 7, options.offset);
   std::string kernels;
   commandLine.text("--kernels", "kernels separated by commas", kernels);
   std::string goalsName;
   commandLine.text("--goals", "a file name", goalsName);
   const int status = commandLine.parse(argc, argv);
   if (status != vecsum::CommandLine::proceed)
      return status;
   if (commandLine.has("--kernels") && !chooseKernels(kernels, options))
      return commandLine.wrong("--kernels: expected kernels of 2, 10, axpy, product, sum and dot "
                               "separated by commas, got '" +
                               kernels + "'");
   // Opened before the measurements, so that a file that cannot be written
   // costs no run.
   std::unique_ptr<std::FILE, int (*)(std::FILE*)> goals(nullptr, std::fclose);
   if (commandLine.has("--goals")) {
      goals.reset(std::fopen(goalsName.c_str(), "w"));
      if (goals == nullptr)
         return commandLine.wrong("--goals: cannot write '" + goalsName +
                                  "': " + std::strerror(errno));
   }
   peers::viewOffset = options.offset;
   const int core = peers::pin(options.core);

   auto measurements = std::make_unique<peers::Measurements>();
   peers::measure(options, *measurements);
   if (!peers::printTables(options, core, *measurements, goals.get())) {
      std::fprintf(stderr, "vecsum-peers: cannot write the goals to '%s'\n", goalsName.c_str());
      return 1;
   }
   return 0;
}
