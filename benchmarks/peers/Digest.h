#pragma once

// The bits of ZKR's reductions, to compare them from one build to the next:
// sum(x) and dot(x, y) on fixed operands of many magnitudes (the same in every
// build: made from the bits of a fixed sequence, not by the standard
// library's distributions), at every size from 0 to 300 and the sizes of the
// tables, each operand at every offset from 0 to 7 elements past a cache
// line. Every result goes into a 64-bit hash (FNV-1a over its bytes); two
// builds whose reductions add in the same order print the same hashes. Each
// is also compared with the order that docs/library.md writes down, worked
// out here one element after the other: 32 partial sums from +0, element i
// into partial i mod 32, the partials combined by halving.

#include <cstdint>

namespace peers {

struct ReductionBits {
   std::uint64_t sum = 0, dot = 0; // the hashes
   int cases = 0;                  // results hashed, of each
   int dotNotSumOfProduct = 0;     // cases where dot(x, y) differs from sum(x * y)
   int notInOrder = 0;             // cases where sum or dot differs from the written order
};

ReductionBits reductionBits();

} // namespace peers
