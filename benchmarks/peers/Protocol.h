#pragma once

// How the contenders are timed and checked.
//
// Two protocols time every cell (kernel, size), taking turns. Protocol 1: many
// trials, each running every contender once, in an order that rotates from
// trial to trial, so that a disturbance of the machine hits all of them alike;
// a trial times about a million elements' worth of repetitions with the
// time-stamp counter, after an untimed eighth of that; the figure of a cell is
// the median over its trials in TSC cycles per element, with the interquartile
// range as its spread. Protocol 2: a few rounds of one long stretch (10 ms)
// per contender, timed with the system's monotonic clock; its figures are
// printed beside protocol 1's as a check of the figures themselves. Every
// result is checked after its cell, and the order of the operations of every
// contender is checked bit for bit on random operands against the element
// loop (a reduction of another order than from the left, within the error
// bound of any order): a wrong result ends the program with status 1.

#include "benchmarks/peers/Contender.h"
#include "benchmarks/peers/Digest.h"

#include <string>
#include <vector>

namespace peers {

// Protocol 1: many trials per cell, each running every contender once in an
// order that rotates from trial to trial; a trial times about
// ElementsPerTrial elements after an untimed warm-up of an eighth of that.
constexpr long ElementsPerTrial = 1000000;
// Protocol 2: per round, one long stretch of about StretchSeconds per
// contender, in the reverse rotation, timed with the system's monotonic clock.
constexpr double StretchSeconds = 0.01;

struct Options {
   int trials = 201;
   int rounds = 5;
   int core = -1;
   int offset = 0; // elements from the planned places to the views
   bool kernels[KernelCount] = {true, true, true, true, true, true}; // those measured
};

// The median and the interquartile range of some samples.
struct Cell {
   double median = 0, spread = 0; // spread: interquartile range / median
};

Cell summarise(std::vector<double> samples);

struct Measurements {
   double tscHz = 0;                           // counter ticks per second
   double clockBefore = 0, clockAfter = 0;     // core clock / counter
   Cell cells[KernelCount][SizeCount][Count];  // protocol 1, TSC cycles per element
   Cell second[KernelCount][SizeCount][Count]; // protocol 2, TSC cycles per element
   // Trial by trial, ZKR's time over each other contender's in the same trial.
   std::vector<double> ratios[KernelCount][SizeCount][Count];
   // The element loop's bits (for a reduction: those of the sum from the left).
   bool leftToRight[KernelCount][Count];
   std::string places[Count]; // of the buffers, size by size
   bool asPlanned[Count];     // every buffer at its planned place
   ReductionBits bits;        // of ZKR's reductions
};

// Runs both protocols on every cell of the kernels of the options (the
// process pinned already); ends the program with status 1 at the first wrong
// result of ZKR, the plain loop or the limit kernel.
void measure(const Options& options, Measurements& m);

// The best of the other contenders (the four peers and the plain loop; of a
// reduction only the peers, its plain loop adding from the left) in a cell:
// the lowest median among those whose buffers were at the planned places (all
// of them, but for std::valarray with a view offset).
int bestOther(Kernel kernel, const Cell (&cells)[Count], const bool (&asPlanned)[Count]);

} // namespace peers
