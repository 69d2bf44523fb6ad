#pragma once

// Contenders over raw pointers and a size: the plain loop and the limit
// kernel, each a set of kernels (Kernels: the static functions two, ten,
// axpy, product, sum and dot, the reductions returning their value).

#include "benchmarks/peers/Contender.h"
#include "benchmarks/peers/Placement.h"

#include <memory>

namespace peers {

struct Raw {
   double* a;
   double* b;
   double* c;
   double* r;
   int n;
   double alpha; // read anew in every repetition
};

template <typename Kernels>
class RawContender : public Contender {
public:
   explicit RawContender(int n)
       : Contender(false) {
      for (int j = 0; j < 4; ++j)
         storage[j] = placedBuffer(j, n);
      raw = Raw{buffer(0), buffer(1), buffer(2), buffer(3), n, alpha};
   }
   void run(Kernel kernel, long repetitions) override {
      raw.alpha = alpha;
      switch (kernel) {
      case Two:
         return Kernels::two(raw, repetitions);
      case Ten:
         return Kernels::ten(raw, repetitions);
      case Axpy:
         return Kernels::axpy(raw, repetitions);
      case Product:
         return Kernels::product(raw, repetitions);
      case Sum:
         raw.r[0] = Kernels::sum(raw, repetitions);
         return;
      case Dot:
         raw.r[0] = Kernels::dot(raw, repetitions);
         return;
      }
   }
   double* buffer(int which) override { return storage[which].get() + viewOffset; }

private:
   std::unique_ptr<double[]> storage[4];
   Raw raw;
};

} // namespace peers
