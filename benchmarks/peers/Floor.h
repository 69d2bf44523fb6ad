#pragma once

// The floor: the least core cycles per element of a sum with its operands in
// L1, from what one core is assumed to do per cycle with vectors of the
// build's width (Target.h).

#include "benchmarks/peers/Contender.h"
#include "benchmarks/peers/Target.h"

#include <algorithm>

namespace peers {

// Vector loads, stores and additions per core cycle. At 256 and 512 bits: two
// loads, one store and two additions, the units of a core with full-width
// data paths (AMD Zen 2 to 4 at 256 bits; Intel cores with two FMA units, and
// AMD Zen 5, at 512; Zen 4 splits a 512-bit operation in two and reaches half
// of this floor). At 128 bits: three loads and two stores (the three load and
// two store ports of AMD Zen 3 and Intel Ice Lake on) and two additions.
struct Throughput {
   double loads, stores, adds;
};
constexpr Throughput PerCycle = VectorBits == 128 ? Throughput{3, 2, 2} : Throughput{2, 1, 2};

// Each bound of a sum: its distinct operand loads (a, b and c read once per
// element), its store and its additions per element, each over what the core
// does of them per cycle; the floor is the largest of the three.
inline double floorCoreCycles(Sum sum) {
   const double loads = sum == Two ? 2 : 3;
   const double adds = sum == Two ? 1 : 9;
   return std::max({loads / (PerCycle.loads * DoublesPerVector),
                    1 / (PerCycle.stores * DoublesPerVector),
                    adds / (PerCycle.adds * DoublesPerVector)});
}

} // namespace peers
