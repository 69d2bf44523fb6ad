// The limit kernel: what hand-written intrinsics do at the widest vectors of
// the build (Target.h): 512-bit AVX-512, 256-bit AVX, or the 128-bit SSE2 of
// every x86-64. Element-wise kernels: four registers per step, then
// straight-line code for the elements left, a test for each bit of their
// count: two registers, one register, then one register of each narrower
// width down to one element. No masked loads or stores (slow on some
// processors), no loop in the remainder; the operations in the order of the
// element loop. Reductions: as many accumulators as pay (Accumulators), the
// registers left after the steps into some of them by the same bit tests, the
// accumulators added pairwise, then halved register by register down to one
// element, each narrower width taking the elements of its own width left at
// the end: an order of its own, not the element loop's.

#include "benchmarks/peers/Machine.h"
#include "benchmarks/peers/Raw.h"
#include "benchmarks/peers/Target.h"

#include <immintrin.h>
#include <utility>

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
   ALWAYS static V mul(V a, V b) { return _mm512_mul_pd(a, b); }
   ALWAYS static V broadcast(double x) { return _mm512_set1_pd(x); }
   // The lower half plus the upper half (the halves taken by the zero-masking
   // extraction: g++ 12 takes the plain one's pass-through for uninitialised).
   ALWAYS static __m256d fold(V v) {
      return _mm256_add_pd(_mm512_maskz_extractf64x4_pd(0xff, v, 0),
                           _mm512_maskz_extractf64x4_pd(0xff, v, 1));
   }
};
#endif
#if defined(__AVX__)
struct Ymm {
   using V = __m256d;
   ALWAYS static V load(const double* p) { return _mm256_loadu_pd(p); }
   ALWAYS static void store(double* p, V v) { _mm256_storeu_pd(p, v); }
   ALWAYS static V add(V a, V b) { return _mm256_add_pd(a, b); }
   ALWAYS static V mul(V a, V b) { return _mm256_mul_pd(a, b); }
   ALWAYS static V broadcast(double x) { return _mm256_set1_pd(x); }
   ALWAYS static __m128d fold(V v) {
      return _mm_add_pd(_mm256_castpd256_pd128(v), _mm256_extractf128_pd(v, 1));
   }
};
#endif
struct Xmm {
   using V = __m128d;
   ALWAYS static V load(const double* p) { return _mm_loadu_pd(p); }
   ALWAYS static void store(double* p, V v) { _mm_storeu_pd(p, v); }
   ALWAYS static V add(V a, V b) { return _mm_add_pd(a, b); }
   ALWAYS static V mul(V a, V b) { return _mm_mul_pd(a, b); }
   ALWAYS static V broadcast(double x) { return _mm_set1_pd(x); }
   // The sum of the two elements, in the lower one.
   ALWAYS static __m128d fold(V v) { return _mm_add_sd(v, _mm_unpackhi_pd(v, v)); }
};
// One element, in the low half of a 128-bit register.
struct Sd {
   using V = __m128d;
   ALWAYS static V load(const double* p) { return _mm_load_sd(p); }
   ALWAYS static void store(double* p, V v) { _mm_store_sd(p, v); }
   ALWAYS static V add(V a, V b) { return _mm_add_sd(a, b); }
   ALWAYS static V mul(V a, V b) { return _mm_mul_sd(a, b); }
   ALWAYS static V broadcast(double x) { return _mm_set1_pd(x); }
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

// The elements from i on that one register of R holds, of each element-wise
// kernel.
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

struct AxpyTerms {
   double alpha;
   const double* x;
   double* y;
   template <typename R>
   ALWAYS void at(int i) const {
      R::store(y + i, R::add(R::mul(R::broadcast(alpha), R::load(x + i)), R::load(y + i)));
   }
};

struct ProductTerms {
   const double* x;
   const double* y;
   double* z;
   template <typename R>
   ALWAYS void at(int i) const {
      R::store(z + i, R::mul(R::load(x + i), R::load(y + i)));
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

// The terms of a reduction from i on that one register of R holds.
struct SumTerms {
   const double* x;
   template <typename R>
   ALWAYS typename R::V at(int i) const {
      return R::load(x + i);
   }
};

struct DotTerms {
   const double* x;
   const double* y;
   template <typename R>
   ALWAYS typename R::V at(int i) const {
      return R::mul(R::load(x + i), R::load(y + i));
   }
};

// Registers of the widest width that a reduction adds into side by side: on
// Zen 5, two additions a cycle of two cycles' latency keep four busy. Eight
// (tried) were as fast from 510 elements on, at 256 and at 512 bits, and
// slower at 10 (1.3 to 2.5 times), where they only add to the combining.
constexpr int Accumulators = 4;
using Partials = Widest::V[Accumulators];

// Registers 0, 1, ... of the terms from i on into accumulators First,
// First + 1, ...
template <int First, typename Terms, int... J>
ALWAYS inline void accumulate(const Terms& t, Partials& p, int i,
                              std::integer_sequence<int, J...>) {
   ((p[First + J] = Widest::add(p[First + J], t.template at<Widest>(i + J * Lanes))), ...);
}

template <int Count, int First = 0, typename Terms>
ALWAYS inline void accumulate(const Terms& t, Partials& p, int i) {
   accumulate<First>(t, p, i, std::make_integer_sequence<int, Count>{});
}

// The registers left after the steps, fewer than Accumulators: a test for
// each bit of their count, each block into accumulators of its own.
template <int Registers = Accumulators / 2, int First = 0, typename Terms>
ALWAYS inline void accumulateLeft(const Terms& t, Partials& p, int n, int& i) {
   if constexpr (Registers > 0) {
      if (n & Registers * Lanes) {
         accumulate<Registers, First>(t, p, i);
         i += Registers * Lanes;
      }
      accumulateLeft<Registers / 2, First + Registers>(t, p, n, i);
   }
}

// The accumulators added pairwise into the first: j + Half into j, halving.
template <int Half, int... J>
ALWAYS inline void halve(Partials& p, std::integer_sequence<int, J...>) {
   ((p[J] = Widest::add(p[J], p[J + Half])), ...);
}

template <int Half = Accumulators / 2>
ALWAYS inline Widest::V combine(Partials& p) {
   if constexpr (Half == 0) {
      return p[0];
   } else {
      halve<Half>(p, std::make_integer_sequence<int, Half>{});
      return combine<Half / 2>(p);
   }
}

template <typename Terms>
ALWAYS inline double reduce(const Terms& t, int n) {
   constexpr int W = Lanes;
   Partials p;
   for (auto& v : p)
      v = Widest::broadcast(0.0);
   int i = 0;
   for (; i + Accumulators * W <= n; i += Accumulators * W)
      accumulate<Accumulators>(t, p, i);
   accumulateLeft(t, p, n, i);
   const Widest::V all = combine(p);
#if defined(__AVX512F__)
   Ymm::V quarter = Zmm::fold(all);
   if (n & 4) {
      quarter = Ymm::add(quarter, t.template at<Ymm>(i));
      i += 4;
   }
   Xmm::V pair = Ymm::fold(quarter);
#elif defined(__AVX__)
   Xmm::V pair = Ymm::fold(all);
#else
   Xmm::V pair = all;
#endif
#if defined(__AVX__)
   if (n & 2) {
      pair = Xmm::add(pair, t.template at<Xmm>(i));
      i += 2;
   }
#endif
   Sd::V one = Xmm::fold(pair);
   if (n & 1)
      one = Sd::add(one, t.template at<Sd>(i));
   return _mm_cvtsd_f64(one);
}

struct Limits {
   PEERS_NOINLINE static void two(const Raw& s, long repetitions) {
      for (long k = 0; k < repetitions; ++k) {
         limit(TwoTerms{s.a, s.b, s.r}, s.n);
         barrier();
      }
   }

   PEERS_NOINLINE static void ten(const Raw& s, long repetitions) {
      for (long k = 0; k < repetitions; ++k) {
         limit(TenTerms{s.a, s.b, s.c, s.r}, s.n);
         barrier();
      }
   }

   PEERS_NOINLINE static void axpy(const Raw& s, long repetitions) {
      for (long k = 0; k < repetitions; ++k) {
         limit(AxpyTerms{s.alpha, s.a, s.r}, s.n);
         barrier();
      }
   }

   PEERS_NOINLINE static void product(const Raw& s, long repetitions) {
      for (long k = 0; k < repetitions; ++k) {
         limit(ProductTerms{s.a, s.b, s.r}, s.n);
         barrier();
      }
   }

   PEERS_NOINLINE static double sum(const Raw& s, long repetitions) {
      double total = 0;
      for (long k = 0; k < repetitions; ++k) {
         total = reduce(SumTerms{s.a}, s.n);
         keep(total);
      }
      return total;
   }

   PEERS_NOINLINE static double dot(const Raw& s, long repetitions) {
      double total = 0;
      for (long k = 0; k < repetitions; ++k) {
         total = reduce(DotTerms{s.a, s.b}, s.n);
         keep(total);
      }
      return total;
   }
};
} // namespace

std::unique_ptr<Contender> makeLimitKernel(int n) {
   return std::make_unique<RawContender<Limits>>(n);
}

} // namespace peers
