/*
 * Turns finished measurements into a Markdown report on standard output and, where a file is
 * given, into tab-separated goals. printTables drives it: the context of the run, the tables of
 * each chosen kernel, the buffers, then the closing summary. The kernel tables do double duty:
 * while printing its ratio rows, printKernel hands each median to a Summary, which tracks the
 * worst cells and records goals and misses. The closing summary and the goals file read that
 * Summary, so they must come after the last kernel. Sizes, kernels and contenders are passed
 * around as indices into shared tables, and kernels that were not chosen are skipped throughout.
 */
#include "benchmarks/peers/Tables.h"

#include "benchmarks/peers/Floor.h"
#include "benchmarks/peers/Placement.h"
#include "benchmarks/peers/Target.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#ifndef PEERS_FLAGS
// Has to be a string literal, since flags() walks it character by character up to its terminator.
#define PEERS_FLAGS "unknown"
#endif

namespace peers {

namespace {
// Clang defines __GNUC__ as well, so it has to be tested first. The version macros are literals
// joined at compile time, so the result needs no freeing.
const char* compiler() {
#if defined(__clang__)
   return "clang++ " __clang_version__;
#elif defined(__GNUC__)
   return "g++ " __VERSION__;
#else
   return "unknown compiler";
#endif
}

// "1 vector store", "2 vector stores".
std::string units(double count, const char* what) {
   char text[64];
   std::snprintf(text, sizeof text, "%.0f vector %s%s", count, what, count == 1 ? "" : "s");
   return text;
}

// Starts a table with one label column and one column per size; the rows a caller adds must have
// the same SizeCount + 1 cells. The heading is passed as an argument, not as the format, so a
// percent sign in it prints as it is.
void header(const char* what) {
   std::printf("\n%s\n\n| contender |", what);
   for (int n : Sizes)
      std::printf(" %d |", n);
   std::printf("\n|---|");
   for (int s = 0; s < SizeCount; ++s)
      std::printf("---|");
   std::printf("\n");
}

// The flags as one line, without the gaps of empty parts.
std::string flags() {
   std::string words, word;
   for (const char* c = PEERS_FLAGS;; ++c) {
      // The terminator ends a word just as a space does, so the last word is added before the
      // return. A second space in a row finds the word empty and adds nothing: "-O3  -mavx2 "
      // becomes "-O3 -mavx2".
      if (*c == ' ' || *c == '\0') {
         if (!word.empty())
            words += (words.empty() ? "" : " ") + word;
         word.clear();
         if (*c == '\0')
            return words;
      } else {
         word += *c;
      }
   }
}

// Here s is an index into Sizes, not a number of elements.
std::string cellName(Kernel kernel, int s) {
   return std::string(Kernels[kernel].label) + ", size " + std::to_string(Sizes[s]);
}

// For display only: goals are decided on the full double, so a ratio of 1.0504 prints as 1.050 and
// still misses a goal of 1.05.
std::string ratioText(double ratio) {
   char text[32];
   std::snprintf(text, sizeof text, "%.3f", ratio);
   return text;
}

// "2 loads, 1 store, 1 addition": the operations of a kernel per element.
std::string operations(Kernel kernel) {
   const KernelInfo& k = Kernels[kernel];
   const std::pair<int, const char*> counts[] = {{k.loads, "load"},
                                                 {k.stores, "store"},
                                                 {k.additions, "addition"},
                                                 {k.multiplications, "multiplication"}};
   std::string text;
   // Loads are named even when there are none, the other operations only when they occur: counts
   // of 1, 0, 1, 0 give "1 load, 1 addition". The comparison goes through std::string because
   // comparing two literals would compare their addresses.
   for (const auto& [count, what] : counts)
      if (count > 0 || what == std::string("load"))
         text += (text.empty() ? "" : ", ") + std::to_string(count) + " " + what +
                 (count == 1 ? "" : "s");
   return text;
}

void printContext(const Options& options, int core, const Measurements& m) {
   // Core cycles per counter cycle, averaged over both readings. Dividing core cycles by it gives
   // TSC cycles: at a ratio of 1.25, a floor of 0.5 core cycles is 0.4 TSC cycles.
   const double clock = (m.clockBefore + m.clockAfter) / 2;
   std::printf("# vecsum-peers\n\n"
               "Compiler: %s. Pinned to core %d. Core clock / time-stamp counter: %.3f before the "
               "measurements, %.3f after (a chain of dependent additions timed with the counter); "
               "the counter runs at %.0f MHz.\n\n",
               compiler(), core, m.clockBefore, m.clockAfter, m.tscHz / 1e6);
   // Ends without a newline so that the sentence on views, when there is one, continues the same
   // paragraph.
   std::printf("Build: %s. The widest vectors of these flags: %s, %d bits (%d doubles); ZKR "
               "evaluates with vectors of %d bytes.",
               flags().c_str(), TargetName, VectorBits, DoublesPerVector, zkrVectorBytes());
   if (options.offset > 0)
      std::printf(" Views: %d element%s past the planned places of the buffers, off the cache "
                  "lines; std::valarray, which has no views of other storage, stays on them "
                  "and is left out of the best other contender.",
                  options.offset, options.offset == 1 ? "" : "s");
   std::printf("\n\n");
   std::printf(
       "Protocol 1: %d trials per cell; a trial runs every contender once, in an order that "
       "rotates from trial to trial, each timing max(1, %ld / size) repetitions with the "
       "counter after an untimed eighth of that. A figure is the median in TSC cycles per "
       "element, +- the interquartile range in %% of the median. A ratio is the median over "
       "the trials of ZKR's time over the other's in the same trial, +- the interquartile "
       "range of those ratios; the best other contender is the one of Eigen, std::valarray, "
       "xtensor, Armadillo and the plain loop (of a reduction: of the four libraries; its "
       "plain loop adds from the left) with the lowest median.\n\n"
       "Protocol 2: %d rounds per cell; a round runs every contender once, in the reverse "
       "rotation, for one stretch of about %.0f ms timed with the system's monotonic clock "
       "(converted to counter cycles); a figure is the median over the rounds. The protocols "
       "take turns within a cell: a block of trials, a round, a block of trials, ...\n\n",
       options.trials, ElementsPerTrial, options.rounds, 1000 * StretchSeconds);
   std::printf("Floor: the least core cycles per element, assuming per core cycle %s, %s, %s and "
               "%s of %d doubles each (%d bits), from L1",
               units(PerCycle.loads, "load").c_str(), units(PerCycle.stores, "store").c_str(),
               units(PerCycle.adds, "addition").c_str(),
               units(PerCycle.multiplies, "multiplication").c_str(), DoublesPerVector, VectorBits);
   // Changes to a semicolon only after a kernel has been printed, so kernels left out at the start
   // or in between leave no stray separator.
   const char* separator = ": ";
   for (int k = 0; k < KernelCount; ++k) {
      if (!options.kernels[k])
         continue;
      const auto kernel = static_cast<Kernel>(k);
      std::printf("%s%s: %s per element, %.4f core cycles = %.4f TSC cycles", separator,
                  Kernels[kernel].label, operations(kernel).c_str(), floorCoreCycles(kernel),
                  floorCoreCycles(kernel) / clock);
      separator = "; ";
   }
   std::printf(" (at the mean clock ratio %.3f). %% of floor is floor / figure; at 2000 and "
               "5000 elements (16 and 40 KB a vector) the operands of most kernels exceed L1 "
               "and the figure includes L2 traffic.\n",
               clock);
}

// The goals of ZKR in a cell, as ratios of its time to another's (0: none).
// Against the best other contender: every kernel. Against the limit kernel:
// the two sums, and the reductions at 510 and 515 elements (at least 90% of
// its speed).
double otherGoal(int s) {
   // Ratios are times, so smaller is better and a goal is an upper bound: 1.05 lets ZKR take 5%
   // longer than the other.
   return Sizes[s] == 10 ? 1.25 : 1.05;
}
// A kernel that is neither one of the two sums nor a reduction falls through to 0, and limit()
// then records no goal for it.
double limitGoal(Kernel kernel, int s) {
   if (kernel == Two || kernel == Ten)
      return Sizes[s] == 10 ? 1.25 : 1.10;
   // 90% of the speed is 1 / 0.9 = 1.111 times the time: a ratio of 1.08 (93% of the speed) meets
   // the goal, 1.15 (87%) does not.
   if (Kernels[kernel].reduction && (Sizes[s] == 510 || Sizes[s] == 515))
      return 1 / 0.9;
   return 0;
}

// One goal of ZKR in one cell: met when ratio <= goal. The kind says what the
// ratio is over: the best other contender ("other"), the limit kernel
// ("limit"), or, of a reduction, the limit kernel's speed taken as the ratio of
// the times ("speed", met at 90% of its speed or more).
struct Goal {
   Kernel kernel;
   // The number of elements itself, unlike the index s used elsewhere, because it is written to
   // the goals file as it stands.
   int size;
   // Not owned: it must point to a string that outlives the goal, as the literals used here do.
   const char* kind;
   std::string against;
   // Both are ratios of times, also for the kind "speed", so one comparison serves every kind.
   double ratio, goal;
};

// The worst cells of ZKR and the goals it misses, over the kernels.
struct Summary {
   // Each entry in misses belongs to one entry here, so the difference of the two sizes is the
   // number of goals met.
   std::vector<Goal> goals; // every goal of every cell, met or not
   // Over the best other contender, from 100 elements on and at 10.
   double worstOther = 0, worstOtherSmall = 0;
   std::string worstOtherCell, worstOtherSmallCell;
   // Over the limit kernel, of the element-wise kernels, from 100 elements
   // on and at 10.
   double worstLimit = 0, worstLimitSmall = 0;
   // Stay empty when no element-wise kernel was chosen; printSummary leaves the limit kernel's
   // part out by that.
   std::string worstLimitCell, worstLimitSmallCell;
   // The reductions' speed at 510 and 515 elements, as a share of the limit
   // kernel's: the lowest.
   double worstReduction = 0;
   // Empty until a reduction has been seen at one of those two sizes. This share is a speed, so
   // the lowest is the worst, the reverse of the ratios above.
   std::string worstReductionCell;
   std::vector<std::string> misses;

   // Replaces the ratio and its cell together, so that they keep describing the same measurement.
   // On a tie the earlier cell stays.
   static void worse(double ratio, const std::string& cell, double& worst, std::string& where) {
      if (ratio > worst) {
         worst = ratio;
         where = cell;
      }
   }
   void other(Kernel kernel, int s, double ratio, const char* best) {
      // Any size other than 10 counts towards the "from 100 elements on" figures.
      const bool small = Sizes[s] == 10;
      // The label for size 10 omits the size, because the report names it beside the figure.
      worse(ratio,
            small ? std::string(Kernels[kernel].label) + ", " + best
                  : cellName(kernel, s) + ", " + best,
            small ? worstOtherSmall : worstOther, small ? worstOtherSmallCell : worstOtherCell);
      // Recorded whether met or not; the text is used only when the goal is missed.
      goal({kernel, Sizes[s], "other", best, ratio, otherGoal(s)},
           cellName(kernel, s) + ": " + ratioText(ratio) + "x " + best + " (goal " +
               ratioText(otherGoal(s)) + "x)");
   }
   void limit(Kernel kernel, int s, double ratio) {
      if (Kernels[kernel].reduction) {
         // The 0 marks that nothing is recorded yet. Ratios of 1.08 and then 1.25 give shares of
         // 0.926 and 0.8, and the second replaces the first.
         if ((Sizes[s] == 510 || Sizes[s] == 515) &&
             (worstReduction == 0 || 1 / ratio < worstReduction)) {
            worstReduction = 1 / ratio;
            worstReductionCell = cellName(kernel, s);
         }
      } else {
         const bool small = Sizes[s] == 10;
         worse(ratio, small ? std::string(Kernels[kernel].label) : cellName(kernel, s),
               small ? worstLimitSmall : worstLimit, small ? worstLimitSmallCell : worstLimitCell);
      }
      const double goal = limitGoal(kernel, s);
      if (goal == 0)
         return;
      // The percentage is rounded but the decision is not: a ratio of 1.115 reads as 90% of the
      // speed and is still a miss, as it lies above 1.111.
      char text[96];
      if (Kernels[kernel].reduction)
         std::snprintf(text, sizeof text, ": %.0f%% of the %s's speed (goal 90%%)", 100 / ratio,
                       Names[LIMIT]);
      else
         std::snprintf(text, sizeof text, ": %.3fx the %s (goal %.2fx)", ratio, Names[LIMIT], goal);
      // The local constant goal hides the member function of that name, hence the explicit this.
      this->goal({kernel, Sizes[s], Kernels[kernel].reduction ? "speed" : "limit", Names[LIMIT],
                  ratio, goal},
                 cellName(kernel, s) + text);
   }
   void goal(const Goal& goal, const std::string& miss) {
      goals.push_back(goal);
      // Written as a negation so that a ratio that is not a number counts as a miss; with a plain
      // "greater than" it would pass as met.
      if (!(goal.ratio <= goal.goal))
         misses.push_back(miss);
   }
};

// The tables of one kernel.
void printKernel(const Options& options, Kernel kernel, const Measurements& m, Summary& summary) {
   // The same mean as in printContext, so that the percentages below rest on the floor printed
   // there.
   const double clock = (m.clockBefore + m.clockAfter) / 2;
   const double floorTsc = floorCoreCycles(kernel) / clock;
   std::printf("\n## %s\n", Kernels[kernel].title);
   header("Protocol 1, median TSC cycles per element:");
   for (int w = 0; w < Count; ++w) {
      std::printf("| %s |", Names[w]);
      for (int s = 0; s < SizeCount; ++s)
         std::printf(" %.3f +-%.0f%% |", m.cells[kernel][s][w].median,
                     100 * m.cells[kernel][s][w].spread);
      std::printf("\n");
   }
   std::printf("| ZKR / best other |");
   for (int s = 0; s < SizeCount; ++s) {
      // Chosen anew for each size, so the contender may change from column to column; that is why
      // each cell names it.
      const int best = bestOther(kernel, m.cells[kernel][s], m.asPlanned);
      // Summarises the ratios themselves, so the figure need not equal the quotient of the two
      // medians in the table above.
      const Cell ratio = summarise(m.ratios[kernel][s][best]);
      summary.other(kernel, s, ratio.median, Names[best]);
      std::printf(" %.3f +-%.0f%% (%s) |", ratio.median, 100 * ratio.spread, Names[best]);
   }
   std::printf("\n| ZKR / %s |", Names[LIMIT]);
   for (int s = 0; s < SizeCount; ++s) {
      const Cell ratio = summarise(m.ratios[kernel][s][LIMIT]);
      summary.limit(kernel, s, ratio.median);
      std::printf(" %.3f +-%.0f%% |", ratio.median, 100 * ratio.spread);
   }
   std::printf("\n");

   header("% of floor (protocol 1):");
   // The floor over the figure: a floor of 0.4 TSC cycles against a median of 0.5 gives 80%, and
   // higher is better.
   for (int w = 0; w < Count; ++w) {
      std::printf("| %s |", Names[w]);
      for (int s = 0; s < SizeCount; ++s)
         std::printf(" %.0f%% |", 100 * floorTsc / m.cells[kernel][s][w].median);
      std::printf("\n");
   }

   // Without rounds there are no figures of protocol 2, so the whole table is left out.
   if (options.rounds > 0) {
      header("Protocol 2, median TSC cycles per element (protocol 2 / protocol 1):");
      for (int w = 0; w < Count; ++w) {
         std::printf("| %s |", Names[w]);
         // The value in brackets is above 1 where protocol 2 measured more cycles than protocol 1.
         for (int s = 0; s < SizeCount; ++s)
            std::printf(" %.3f (%.3f) |", m.second[kernel][s][w].median,
                        m.second[kernel][s][w].median / m.cells[kernel][s][w].median);
         std::printf("\n");
      }
   }
}

// How far protocol 2 agreed with protocol 1, over every cell.
void printAgreement(const Options& options, const Measurements& m) {
   int agreeing = 0, compared = 0;
   double worstAgreement = 0;
   std::string worstCell;
   for (int k = 0; k < KernelCount; ++k)
      for (int s = 0; s < SizeCount && options.kernels[k]; ++s)
         for (int w = 0; w < Count; ++w) {
            const double agreement = m.second[k][s][w].median / m.cells[k][s][w].median;
            ++compared;
            // The comparison adds 1 or 0. The distance from 1 is taken without its sign, so 0.93
            // and 1.07 are equally far off and both lie outside the 5%.
            agreeing += std::fabs(agreement - 1) <= 0.05;
            if (std::fabs(agreement - 1) > worstAgreement) {
               worstAgreement = std::fabs(agreement - 1);
               worstCell = std::string(Names[w]) + ", " + cellName(static_cast<Kernel>(k), s);
            }
         }
   std::printf("Protocol 2 within 5%% of protocol 1 in %d of %d cells; the largest "
               "difference %.1f%% (%s).\n",
               agreeing, compared, 100 * worstAgreement, worstCell.c_str());
}

void printBuffers(const Options& options, const Measurements& m) {
   std::printf("\n## Buffers and order of operations\n\n"
               "| contender | a / b / c / result: byte offset in a 4 KiB page (alignment in "
               "bytes, up to 64) | the element loop's bits (of a reduction: the sum from the "
               "left) |\n|---|---|---|\n");
   // The places shared by the contenders that kept to the plan, worked out once. The sum of a
   // planned byte offset and the view offset is only a number cast to a pointer for placeOf, not
   // the address of a buffer; a view offset of 1 moves each place by 8 bytes.
   std::string planned;
   for (int j = 0; j < 4; ++j)
      planned += (j ? " / " : "") +
                 placeOf(reinterpret_cast<const void*>(Offsets[j] + viewOffset * sizeof(double)));
   planned += " at every size";
   for (int w = 0; w < Count; ++w) {
      // Collects the chosen kernels whose result did not match the sum from the left; if it stays
      // empty, the column says "yes".
      std::string differ;
      for (int k = 0; k < KernelCount; ++k)
         if (options.kernels[k] && !m.leftToRight[k][w])
            differ += (differ.empty() ? "" : ", ") + std::string(Kernels[k].label);
      // The strings built inside this call live until the call is over, so their c_str() pointers
      // stay valid while it prints.
      std::printf(
          "| %s | %s | %s |\n", Names[w], m.asPlanned[w] ? planned.c_str() : m.places[w].c_str(),
          differ.empty() ? "yes"
                         : ("NO in " + differ + ": the results differ in the last bits").c_str());
   }
   if (slotted())
      std::printf("\nEvery contender's four buffers in a 256 MiB slot of their own, buffer j "
                  "64 KiB * j from its start (the result one page further): the same address "
                  "bits 0 to 27 in every contender.\n");
   else
      std::printf("\nNo slots could be reserved: beyond their place in the page, the buffers "
                  "lie where the allocator put them.\n");
}

void printSummary(const Options& options, const Measurements& m, const Summary& summary) {
   std::printf("\nGoals, in every build: ZKR at most 1.05x the best other contender from 100 "
               "elements on and 1.25x at 10; the two sums at most 1.10x the %s from 100 elements "
               "on and 1.25x at 10; the reductions at least 90%% of the %s's speed at 510 and "
               "515 elements. Met in %d of %d cells.\n",
               Names[LIMIT], Names[LIMIT],
               static_cast<int>(summary.goals.size() - summary.misses.size()),
               static_cast<int>(summary.goals.size()));
   // The agreement divides by figures from both protocols, so it is printed only when the second
   // one ran.
   if (options.rounds > 0)
      printAgreement(options, m);
   std::printf("Worst cells: ZKR / best other %.3f (%s) from 100 elements on, %.3f (%s) at size 10",
               summary.worstOther, summary.worstOtherCell.c_str(), summary.worstOtherSmall,
               summary.worstOtherSmallCell.c_str());
   if (!summary.worstLimitSmallCell.empty())
      std::printf("; ZKR / %s %.3f (%s) from 100 elements on, %.3f (%s) at size 10", Names[LIMIT],
                  summary.worstLimit, summary.worstLimitCell.c_str(), summary.worstLimitSmall,
                  summary.worstLimitSmallCell.c_str());
   if (!summary.worstReductionCell.empty())
      std::printf("; reductions at 510 and 515 at %.0f%% of the %s's speed or more (%s)",
                  100 * summary.worstReduction, Names[LIMIT], summary.worstReductionCell.c_str());
   std::printf(".\n");
   if (summary.misses.empty()) {
      std::printf("Misses: none.\n");
   } else {
      std::printf("Misses (%zu):", summary.misses.size());
      for (std::size_t j = 0; j < summary.misses.size(); ++j)
         std::printf("%s %s", j ? ";" : "", summary.misses[j].c_str());
      std::printf(".\n");
   }
   // Words a count of differing cases: 0 gives "in every case", 3 gives "NOT in 3 cases".
   const auto cases = [](int differing) {
      return differing == 0 ? std::string("in every case")
                            : "NOT in " + std::to_string(differing) + " cases";
   };
   // The bits are printed as 16 hexadecimal digits with leading zeros, so two runs can be compared
   // as text. The casts give the type that the format requires.
   std::printf("ZKR's reductions on fixed operands (%d cases: sizes 0 to 300 and the sizes above, "
               "every offset from 0 to 7): sum %016llx, dot %016llx; dot(x, y) the bits of "
               "sum(x * y) %s; both in the order of docs/library.md %s.\n",
               m.bits.cases, static_cast<unsigned long long>(m.bits.sum),
               static_cast<unsigned long long>(m.bits.dot),
               cases(m.bits.dotNotSumOfProduct).c_str(), cases(m.bits.notInOrder).c_str());
   std::printf("All results checked: every element (and every reduction) as the kernel's "
               "reference on the fills.\n");
}

// The ratios and goals with every digit of their doubles, so that a reader
// comparing them decides met or missed as the tables did (at four decimals a
// ratio of 1.05004 would read as its goal of 1.05).
bool writeGoals(std::FILE* file, const Summary& summary) {
   std::fprintf(file, "kernel\tsize\tkind\tagainst\tratio\tgoal\n");
   for (const Goal& goal : summary.goals)
      std::fprintf(file, "%s\t%d\t%s\t%s\t%.17g\t%.17g\n", Kernels[goal.kernel].label, goal.size,
                   goal.kind, goal.against.c_str(), goal.ratio, goal.goal);
   // The single writes are not checked: the stream's error flag stays set after a failure, and the
   // flush brings out errors that buffering had held back. The file stays open, as closing it is
   // up to the caller.
   return std::fflush(file) == 0 && !std::ferror(file);
}
} // namespace

bool printTables(const Options& options, int core, const Measurements& m, std::FILE* goals) {
   printContext(options, core, m);
   Summary summary;
   for (int k = 0; k < KernelCount; ++k)
      if (options.kernels[k])
         printKernel(options, static_cast<Kernel>(k), m, summary);
   printBuffers(options, m);
   printSummary(options, m, summary);
   // Without a goals file nothing is written and the result is true.
   return goals == nullptr || writeGoals(goals, summary);
}

} // namespace peers
