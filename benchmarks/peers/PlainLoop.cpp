// The plain loop: raw pointers and a size, one element after the other, left
// to the compiler to vectorise. Its reductions add from the left, which no
// compiler vectorises without reassociating (never done here: no
// -ffast-math).

#include "benchmarks/peers/Machine.h"
#include "benchmarks/peers/Raw.h"

namespace peers {

namespace {
// Each kernel copies the pointers and the size from s into locals inside the repetition loop: the
// barrier makes the compiler reload them every time, while the element loop works on locals that
// its stores cannot change.
struct Loops {
   PEERS_NOINLINE static void two(const Raw& s, long repetitions) {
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

   PEERS_NOINLINE static void ten(const Raw& s, long repetitions) {
      for (long k = 0; k < repetitions; ++k) {
         const double* a = s.a;
         const double* b = s.b;
         const double* c = s.c;
         double* r = s.r;
         const int n = s.n;
         // Nine additions per element, evaluated strictly from the left. Grouping equal operands,
         // say into 3 * a, would round differently and break the bit-for-bit comparison with the
         // reference.
         for (int i = 0; i < n; ++i)
            r[i] = a[i] + b[i] + c[i] + c[i] + b[i] + b[i] + a[i] + c[i] + b[i] + a[i];
         barrier();
      }
   }

   PEERS_NOINLINE static void axpy(const Raw& s, long repetitions) {
      for (long k = 0; k < repetitions; ++k) {
         const double alpha = s.alpha;
         const double* x = s.a;
         double* y = s.r;
         const int n = s.n;
         // y is both operand and result, so repetitions accumulate: after k of them an element has
         // grown by k times alpha * x[i], which is why the check of the timed runs accepts any
         // whole number of steps.
         for (int i = 0; i < n; ++i)
            y[i] = alpha * x[i] + y[i];
         barrier();
      }
   }

   PEERS_NOINLINE static void product(const Raw& s, long repetitions) {
      for (long k = 0; k < repetitions; ++k) {
         const double* x = s.a;
         const double* y = s.b;
         double* z = s.r;
         const int n = s.n;
         for (int i = 0; i < n; ++i)
            z[i] = x[i] * y[i];
         barrier();
      }
   }

   PEERS_NOINLINE static double sum(const Raw& s, long repetitions) {
      double total = 0;
      for (long k = 0; k < repetitions; ++k) {
         const double* x = s.a;
         const int n = s.n;
         // Starts afresh in each repetition, so the value returned is one sum however many
         // repetitions ran; with n = 0 it is 0.
         total = 0;
         for (int i = 0; i < n; ++i)
            total += x[i];
         keep(total);
      }
      return total;
   }

   PEERS_NOINLINE static double dot(const Raw& s, long repetitions) {
      double total = 0;
      for (long k = 0; k < repetitions; ++k) {
         const double* x = s.a;
         const double* y = s.b;
         const int n = s.n;
         total = 0;
         // Each product joins the one running total before the next, so every addition waits for
         // the previous one.
         for (int i = 0; i < n; ++i)
            total += x[i] * y[i];
         keep(total);
      }
      return total;
   }
};
} // namespace

// The caller owns the contender, made for vectors of n elements.
std::unique_ptr<Contender> makePlainLoop(int n) {
   return std::make_unique<RawContender<Loops>>(n);
}

} // namespace peers
