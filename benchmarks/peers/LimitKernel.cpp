// The limit kernel: what hand-written intrinsics do at the widest vectors of
// the build (Target.h): 512-bit AVX-512, 256-bit AVX, or the 128-bit SSE2 of
// every x86-64. Four registers per step, then straight-line code for the
// elements left, a test for each bit of their count: two registers, one
// register, then one register of each narrower width down to one element. No
// masked loads or stores (slow on some processors), no loop in the remainder;
// the additions in the order of the sum.

#include "benchmarks/peers/Machine.h"
#include "benchmarks/peers/Raw.h"
#include "benchmarks/peers/Target.h"

#include <immintrin.h>

namespace peers {

namespace {
// Everything inlined into the two kernels, whatever the inlining flags of the
// build: a limit, not a test of the compiler.
#define ALWAYS __attribute__((always_inline))

// One register width each: its vector type, and its unaligned load, store and
// addition.
#if defined(__AVX512F__)
struct Zmm {
   using V = __m512d;
   ALWAYS static V load(const double* p) { return _mm512_loadu_pd(p); }
   ALWAYS static void store(double* p, V v) { _mm512_storeu_pd(p, v); }
   ALWAYS static V add(V a, V b) { return _mm512_add_pd(a, b); }
};
#endif
#if defined(__AVX__)
struct Ymm {
   using V = __m256d;
   ALWAYS static V load(const double* p) { return _mm256_loadu_pd(p); }
   ALWAYS static void store(double* p, V v) { _mm256_storeu_pd(p, v); }
   ALWAYS static V add(V a, V b) { return _mm256_add_pd(a, b); }
};
#endif
struct Xmm {
   using V = __m128d;
   ALWAYS static V load(const double* p) { return _mm_loadu_pd(p); }
   ALWAYS static void store(double* p, V v) { _mm_storeu_pd(p, v); }
   ALWAYS static V add(V a, V b) { return _mm_add_pd(a, b); }
};
// One element, in the low half of a 128-bit register.
struct Sd {
   using V = __m128d;
   ALWAYS static V load(const double* p) { return _mm_load_sd(p); }
   ALWAYS static void store(double* p, V v) { _mm_store_sd(p, v); }
   ALWAYS static V add(V a, V b) { return _mm_add_sd(a, b); }
};

#if defined(__AVX512F__)
using Widest = Zmm;
#elif defined(__AVX__)
using Widest = Ymm;
#else
using Widest = Xmm;
#endif
constexpr int Lanes = sizeof(Widest::V) / sizeof(double);
static_assert(Lanes == DoublesPerVector, "the kernel's width is the build's");

// The elements from i on that one register of R holds, of the 2-vector and of the 10-vector sum.
struct TwoTerms {
   const double* a;
   const double* b;
   double* r;
   template <typename R>
   ALWAYS void at(int i) const {
      R::store(r + i, R::add(R::load(a + i), R::load(b + i)));
   }
};

struct TenTerms {
   const double* a;
   const double* b;
   const double* c;
   double* r;
   template <typename R>
   ALWAYS void at(int i) const {
      const typename R::V va = R::load(a + i), vb = R::load(b + i), vc = R::load(c + i);
      typename R::V s = R::add(va, vb);
      s = R::add(s, vc);
      s = R::add(s, vc);
      s = R::add(s, vb);
      s = R::add(s, vb);
      s = R::add(s, va);
      s = R::add(s, vc);
      s = R::add(s, vb);
      R::store(r + i, R::add(s, va));
   }
};

template <typename Terms>
ALWAYS inline void limit(const Terms& t, int n) {
   constexpr int W = Lanes;
   int i = 0;
   for (; i + 4 * W <= n; i += 4 * W) {
      t.template at<Widest>(i);
      t.template at<Widest>(i + W);
      t.template at<Widest>(i + 2 * W);
      t.template at<Widest>(i + 3 * W);
   }
   if (n & 2 * W) {
      t.template at<Widest>(i);
      t.template at<Widest>(i + W);
      i += 2 * W;
   }
   if (n & W) {
      t.template at<Widest>(i);
      i += W;
   }
#if defined(__AVX512F__)
   if (n & 4) {
      t.template at<Ymm>(i);
      i += 4;
   }
#endif
#if defined(__AVX__)
   if (n & 2) {
      t.template at<Xmm>(i);
      i += 2;
   }
#endif
   if (n & 1)
      t.template at<Sd>(i);
}

PEERS_NOINLINE void limitTwo(const Raw& s, long repetitions) {
   for (long k = 0; k < repetitions; ++k) {
      limit(TwoTerms{s.a, s.b, s.r}, s.n);
      barrier();
   }
}

PEERS_NOINLINE void limitTen(const Raw& s, long repetitions) {
   for (long k = 0; k < repetitions; ++k) {
      limit(TenTerms{s.a, s.b, s.c, s.r}, s.n);
      barrier();
   }
}
} // namespace

std::unique_ptr<Contender> makeLimitKernel(int n) {
   return std::make_unique<RawContender<limitTwo, limitTen>>(n);
}

} // namespace peers
