#include "benchmarks/peers/Tables.h"

#include "benchmarks/peers/Floor.h"
#include "benchmarks/peers/Placement.h"
#include "benchmarks/peers/Target.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#ifndef PEERS_FLAGS
#define PEERS_FLAGS "unknown"
#endif

namespace peers {

namespace {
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

std::string cellName(int sum, int s) {
   return std::string(sum == Two ? "2" : "10") + " vectors, size " + std::to_string(Sizes[s]);
}
} // namespace

void printTables(const Options& options, int core, const Measurements& m) {
   const double clock = (m.clockBefore + m.clockAfter) / 2;
   std::printf("# vecsum-peers\n\n"
               "Compiler: %s. Pinned to core %d. Core clock / time-stamp counter: %.3f before the "
               "measurements, %.3f after (a chain of dependent additions timed with the counter); "
               "the counter runs at %.0f MHz.\n\n",
               compiler(), core, m.clockBefore, m.clockAfter, m.tscHz / 1e6);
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
       "xtensor, Armadillo and the plain loop with the lowest median.\n\n"
       "Protocol 2: %d rounds per cell; a round runs every contender once, in the reverse "
       "rotation, for one stretch of about %.0f ms timed with the system's monotonic clock "
       "(converted to counter cycles); a figure is the median over the rounds. The protocols "
       "take turns within a cell: a block of trials, a round, a block of trials, ...\n\n",
       options.trials, ElementsPerTrial, options.rounds, 1000 * StretchSeconds);
   std::printf(
       "Floor: the least core cycles per element, assuming per core cycle %s, %s and %s of "
       "%d doubles each (%d bits), from L1: 2 vectors: 2 loads, 1 store, 1 addition per "
       "element, %.3f core cycles = %.3f TSC cycles; 10 vectors: 3 distinct loads, 1 store, 9 "
       "additions, %.3f core cycles = %.3f TSC cycles (at the mean clock ratio %.3f). %% of "
       "floor is floor / figure; at 2000 and 5000 elements the four vectors (64 and 160 KB) "
       "exceed L1 and the figure includes L2 traffic.\n",
       units(PerCycle.loads, "load").c_str(), units(PerCycle.stores, "store").c_str(),
       units(PerCycle.adds, "addition").c_str(), DoublesPerVector, VectorBits, floorCoreCycles(Two),
       floorCoreCycles(Two) / clock, floorCoreCycles(Ten), floorCoreCycles(Ten) / clock, clock);

   int aheadOfOthers = 0, nearKernel = 0, nearKernelSmall = 0, agreeing = 0, compared = 0;
   double worstAgreement = 0;
   std::string worstCell;
   // The worst cells of ZKR: over the best other contender, and over the
   // limit kernel from 100 elements on and at 10.
   double worstOther = 0, worstLimit = 0, worstLimitSmall = 0;
   std::string worstOtherCell, worstLimitCell, worstLimitSmallCell;
   for (Sum sum : {Two, Ten}) {
      const double floorTsc = floorCoreCycles(sum) / clock;
      std::printf("\n## %s\n", SumNames[sum]);
      header("Protocol 1, median TSC cycles per element:");
      for (int w = 0; w < Count; ++w) {
         std::printf("| %s |", Names[w]);
         for (int s = 0; s < SizeCount; ++s)
            std::printf(" %.3f +-%.0f%% |", m.cells[sum][s][w].median,
                        100 * m.cells[sum][s][w].spread);
         std::printf("\n");
      }
      std::printf("| ZKR / best other |");
      for (int s = 0; s < SizeCount; ++s) {
         const int best = bestOther(m.cells[sum][s], m.asPlanned);
         const Cell ratio = summarise(m.ratios[sum][s][best]);
         aheadOfOthers += ratio.median <= 1.0;
         if (ratio.median > worstOther) {
            worstOther = ratio.median;
            worstOtherCell = cellName(sum, s) + ", " + Names[best];
         }
         std::printf(" %.3f +-%.0f%% (%s) |", ratio.median, 100 * ratio.spread, Names[best]);
      }
      std::printf("\n| ZKR / %s |", Names[LIMIT]);
      for (int s = 0; s < SizeCount; ++s) {
         const Cell ratio = summarise(m.ratios[sum][s][LIMIT]);
         if (Sizes[s] == 10) {
            nearKernelSmall += ratio.median <= 1.15;
            if (ratio.median > worstLimitSmall) {
               worstLimitSmall = ratio.median;
               worstLimitSmallCell = sum == Two ? "2 vectors" : "10 vectors";
            }
         } else {
            nearKernel += ratio.median <= 1.05;
            if (ratio.median > worstLimit) {
               worstLimit = ratio.median;
               worstLimitCell = cellName(sum, s);
            }
         }
         std::printf(" %.3f +-%.0f%% |", ratio.median, 100 * ratio.spread);
      }
      std::printf("\n");

      header("% of floor (protocol 1):");
      for (int w = 0; w < Count; ++w) {
         std::printf("| %s |", Names[w]);
         for (int s = 0; s < SizeCount; ++s)
            std::printf(" %.0f%% |", 100 * floorTsc / m.cells[sum][s][w].median);
         std::printf("\n");
      }

      if (options.rounds > 0) {
         header("Protocol 2, median TSC cycles per element (protocol 2 / protocol 1):");
         for (int w = 0; w < Count; ++w) {
            std::printf("| %s |", Names[w]);
            for (int s = 0; s < SizeCount; ++s) {
               const double agreement = m.second[sum][s][w].median / m.cells[sum][s][w].median;
               ++compared;
               agreeing += std::fabs(agreement - 1) <= 0.05;
               if (std::fabs(agreement - 1) > worstAgreement) {
                  worstAgreement = std::fabs(agreement - 1);
                  worstCell = std::string(Names[w]) + ", " + cellName(sum, s);
               }
               std::printf(" %.3f (%.3f) |", m.second[sum][s][w].median, agreement);
            }
            std::printf("\n");
         }
      }
   }

   std::printf("\n## Buffers and order of additions\n\n"
               "| contender | a / b / c / result: byte offset in a 4 KiB page (alignment in "
               "bytes, up to 64) | adds from the left, bit for bit |\n|---|---|---|\n");
   std::string planned;
   for (int j = 0; j < 4; ++j)
      planned += (j ? " / " : "") +
                 placeOf(reinterpret_cast<const void*>(Offsets[j] + viewOffset * sizeof(double)));
   planned += " at every size";
   for (int w = 0; w < Count; ++w) {
      const bool both = m.leftToRight[Two][w] && m.leftToRight[Ten][w];
      std::printf("| %s | %s | %s |\n", Names[w],
                  m.asPlanned[w] ? planned.c_str() : m.places[w].c_str(),
                  both ? "yes"
                  : (m.leftToRight[Ten][w] || m.leftToRight[Two][w])
                      ? "NO in one sum: the results differ in the last bits"
                      : "NO: the results differ in the last bits");
   }
   std::printf("\nGoals: ZKR at or below the best other contender in %d of 12 cells; within "
               "1.05x the %s in %d of 10 cells of sizes 100 to 5000; within 1.15x at "
               "size 10 in %d of 2.\n",
               aheadOfOthers, Names[LIMIT], nearKernel, nearKernelSmall);
   if (options.rounds > 0)
      std::printf("Protocol 2 within 5%% of protocol 1 in %d of %d cells; the largest "
                  "difference %.1f%% (%s).\n",
                  agreeing, compared, 100 * worstAgreement, worstCell.c_str());
   std::printf("Worst cells: ZKR / best other %.3f (%s); ZKR / %s %.3f (%s) at sizes 100 to "
               "5000, %.3f (%s) at size 10.\n",
               worstOther, worstOtherCell.c_str(), Names[LIMIT], worstLimit, worstLimitCell.c_str(),
               worstLimitSmall, worstLimitSmallCell.c_str());
   std::printf("All results checked: 4.5 and 91.5 in every element.\n");
}

} // namespace peers
