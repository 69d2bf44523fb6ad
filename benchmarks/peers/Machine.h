#pragma once

// The machine under the measurements: the time-stamp counter, the monotonic
// clock, the core the process runs on, and the ratio of the core clock to the
// counter.

#include <cstdint>
#include <string>
#include <x86intrin.h>

namespace peers {

// Outside the element loops, after each repetition: the compiler must assume
// that any memory may have been read or changed, so it neither drops a
// repetition nor merges two, and reloads every operand pointer. Always
// inlined, like the reading of the counter, so that the harness is the same
// whatever the inlining flags of the build (clang++ -fno-inline-functions
// leaves plain inline functions out of line).
__attribute__((always_inline)) inline void barrier() {
   asm volatile("" ::: "memory");
}

// The barrier after a repetition of a reduction: its value must be in a
// register by then, so that no repetition is dropped.
__attribute__((always_inline)) inline void keep(double value) {
   asm volatile("" ::"x"(value) : "memory");
}

__attribute__((always_inline)) inline std::uint64_t readTsc() {
   _mm_lfence();
   const std::uint64_t t = __rdtsc();
   _mm_lfence();
   return t;
}

// The system's monotonic clock, in seconds.
double seconds();

// Time-stamp-counter ticks per second of the monotonic clock, over a tenth of
// a second.
double tscPerSecond();

// The core clock over the time-stamp counter: a chain of dependent additions,
// one per core cycle, timed with the counter; the highest of a few readings
// (an interruption only lowers one).
double coreClockOverTsc();

// Pins the process to one core, the given one or, for a negative `core`, the
// one of those it may use that was idle the longest during a quarter of a
// second; returns the core.
int pin(int core);

// Ends the program with status 1, naming what went wrong.
[[noreturn]] void fail(const std::string& message);

} // namespace peers
