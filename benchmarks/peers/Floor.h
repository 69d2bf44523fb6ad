#pragma once

// The floor: the least core cycles per element of a kernel with its operands
// in L1, from what one core is assumed to do per cycle with vectors of the
// build's width (Target.h).

#include "benchmarks/peers/Contender.h"
#include "benchmarks/peers/Target.h"

#include <algorithm>

namespace peers {

// Vector loads, stores, additions and multiplications per core cycle. At 256
// and 512 bits: two loads, one store, two additions and two multiplications,
// the units of a core with full-width data paths (AMD Zen 2 to 4 at 256 bits,
// AMD Zen 5 at 512, whose two adders and two multipliers are units of their
// own; Zen 4 splits a 512-bit operation in two and reaches half of this floor;
// Intel cores with two FMA units add and multiply on the same two, which
// raises their floor of axpy and dot). At 128 bits: three loads and two stores
// (the three load and two store ports of AMD Zen 3 and Intel Ice Lake on), two
// additions and two multiplications.
struct Throughput {
   double loads, stores, adds, multiplies;
};
constexpr Throughput PerCycle = VectorBits == 128 ? Throughput{3, 2, 2, 2} : Throughput{2, 1, 2, 2};

// Each bound of a kernel: its distinct operand loads (a, b and c read once
// per element), its stores, its additions and its multiplications per
// element, each over what the core does of them per cycle; the floor is the
// largest.
inline double floorCoreCycles(Kernel kernel) {
   const KernelInfo& k = Kernels[kernel];
   return std::max({k.loads / (PerCycle.loads * DoublesPerVector),
                    k.stores / (PerCycle.stores * DoublesPerVector),
                    k.additions / (PerCycle.adds * DoublesPerVector),
                    k.multiplications / (PerCycle.multiplies * DoublesPerVector)});
}

} // namespace peers
