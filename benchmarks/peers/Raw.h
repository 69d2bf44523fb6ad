#pragma once

// Contenders over raw pointers and a size: the plain loop and the limit
// kernel, each a pair of kernels (the 2-vector and the 10-vector sum).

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
};

using RawKernel = void (*)(const Raw&, long repetitions);

template <RawKernel TwoKernel, RawKernel TenKernel>
class RawContender : public Contender {
public:
   explicit RawContender(int n)
       : Contender(false) {
      for (int j = 0; j < 4; ++j)
         storage[j] = placedBuffer(j, n);
      raw = Raw{buffer(0), buffer(1), buffer(2), buffer(3), n};
   }
   void run(Sum sum, long repetitions) override {
      sum == Two ? TwoKernel(raw, repetitions) : TenKernel(raw, repetitions);
   }
   double* buffer(int which) override { return storage[which].get() + viewOffset; }

private:
   std::unique_ptr<double[]> storage[4];
   Raw raw;
};

} // namespace peers
