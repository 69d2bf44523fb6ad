// The plain loop: raw pointers and a size, one element after the other, left
// to the compiler to vectorise.

#include "benchmarks/peers/Machine.h"
#include "benchmarks/peers/Raw.h"

namespace peers {

namespace {
PEERS_NOINLINE void loopTwo(const Raw& s, long repetitions) {
   for (long k = 0; k < repetitions; ++k) {
      const double* a = s.a;
      const double* b = s.b;
      double* r = s.r;
      const int n = s.n;
      for (int i = 0; i < n; ++i)
         r[i] = a[i] + b[i];
      barrier();
   }
}

PEERS_NOINLINE void loopTen(const Raw& s, long repetitions) {
   for (long k = 0; k < repetitions; ++k) {
      const double* a = s.a;
      const double* b = s.b;
      const double* c = s.c;
      double* r = s.r;
      const int n = s.n;
      for (int i = 0; i < n; ++i)
         r[i] = a[i] + b[i] + c[i] + c[i] + b[i] + b[i] + a[i] + c[i] + b[i] + a[i];
      barrier();
   }
}
} // namespace

std::unique_ptr<Contender> makePlainLoop(int n) {
   return std::make_unique<RawContender<loopTwo, loopTen>>(n);
}

} // namespace peers
