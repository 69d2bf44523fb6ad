// sum and dot: one order of additions in every build, written out here
// once more, independently of the library, and compared bit for bit at the
// vector width of the build (this source is built at 16, 32 and 64 bytes,
// see CMakeLists.txt).
#include "expressions/Expressions.h"

#include <gtest/gtest.h>
#include <sanitizer/asan_interface.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using View = ZKR::Containers::VectorView<double, ZKR::Devices::Host, int>;

// The documented order (docs/library.md): element i into partial i mod 32,
// in increasing i, each partial from +0; then p[j] + p[j + h] for h = 16, 8,
// 4, 2, 1.
template <typename Value = double, typename Element>
Value documentedSum(int n, Element element) {
   Value p[32] = {};
   for (int i = 0; i < n; ++i)
      p[i % 32] += element(i);
   for (int h = 16; h >= 1; h /= 2)
      for (int j = 0; j < h; ++j)
         p[j] += p[j + h];
   return p[0];
}

std::uint64_t bitsOf(double x) {
   std::uint64_t bits;
   std::memcpy(&bits, &x, sizeof bits);
   return bits;
}

// Values whose sum depends on the order of every addition.
std::vector<double> values(int count, unsigned seed) {
   std::mt19937_64 random(seed);
   std::uniform_real_distribution<double> mantissa(-1, 1);
   std::uniform_int_distribution<int> exponent(-40, 40);
   std::vector<double> result(count);
   for (double& v : result)
      v = std::ldexp(mantissa(random), exponent(random));
   return result;
}

std::vector<int> sizes() {
   std::vector<int> result;
   for (int n = 0; n <= 3 * 32 + 1; ++n)
      result.push_back(n);
   for (int n : {127, 128, 129, 510, 515, 2000, 5000})
      result.push_back(n);
   return result;
}

TEST(Reductions, FollowTheDocumentedOrderAtAnySizeAndOffset) {
   for (const int n : sizes()) {
      for (const int offset : {0, 1, 3, 7}) {
         const auto xs = values(n + 8, 10u * n + offset), ys = values(n + 8, 7u * n + 1),
                    zs = values(n + 8, 3u * n + 2);
         const double* x = xs.data() + offset;
         const double* y = ys.data() + (offset * 5) % 8;
         const double* z = zs.data() + 8 - offset;
         const View vx(const_cast<double*>(x), n), vy(const_cast<double*>(y), n),
             vz(const_cast<double*>(z), n);
         const std::string what =
             "size " + std::to_string(n) + ", offset " + std::to_string(offset);

         EXPECT_EQ(bitsOf(sum(vx)), bitsOf(documentedSum(n, [&](int i) { return x[i]; })))
             << "sum(x), " << what;
         EXPECT_EQ(bitsOf(dot(vx, vy)),
                   bitsOf(documentedSum(n, [&](int i) { return x[i] * y[i]; })))
             << "dot(x, y), " << what;
         EXPECT_EQ(bitsOf(sum(2.5 * vx + vy - vz)),
                   bitsOf(documentedSum(n, [&](int i) { return 2.5 * x[i] + y[i] - z[i]; })))
             << "sum(2.5 * x + y - z), " << what;
         EXPECT_EQ(bitsOf(dot(vx + vz, abs(vy))),
                   bitsOf(documentedSum(n, [&](int i) { return (x[i] + z[i]) * std::abs(y[i]); })))
             << "dot(x + z, abs(y)), " << what;
         // The lanes past the last element hold no element of these: 1 / 0
         // would add an infinity, -0 would be no partial's start.
         EXPECT_EQ(bitsOf(sum(1.0 / vx)),
                   bitsOf(documentedSum(n, [&](int i) { return 1.0 / x[i]; })))
             << "sum(1.0 / x), " << what;
         EXPECT_EQ(bitsOf(sum(-vy)), bitsOf(documentedSum(n, [&](int i) { return -y[i]; })))
             << "sum(-y), " << what;
         // The element path of the library, for other compilers and
         // expressions that choose the element loop: the same order.
         EXPECT_EQ(bitsOf(ZKR::Containers::sumInOrder<double>(vx * vy, n)), bitsOf(dot(vx, vy)))
             << "sumInOrder, " << what;
      }
   }
}

TEST(Reductions, DotIsTheSumOfTheProducts) {
   for (const int n : {1, 31, 32, 33, 100, 515, 2000}) {
      const auto xs = values(n, 20u + n), ys = values(n, 21u + n);
      const View vx(const_cast<double*>(xs.data()), n), vy(const_cast<double*>(ys.data()), n);
      EXPECT_EQ(bitsOf(dot(vx, vy)), bitsOf(sum(vx * vy))) << "size " << n;
      EXPECT_EQ(bitsOf(dot(vx - vy, vx + 1.0)), bitsOf(sum((vx - vy) * (vx + 1.0))))
          << "size " << n;
   }
}

// Equal powers of two add up exactly in any order: every element but one is
// 2^-3, the one at `special` 2^20, so an element added twice, never, or in
// the place of another changes the result, wherever it is.
TEST(Reductions, EveryElementIsAddedExactlyOnce) {
   for (const int n : {1, 2, 7, 8, 31, 32, 33, 63, 64, 65, 97, 130, 515}) {
      std::vector<double> x(n, 0.125), y(n, 2.0);
      for (int special = 0; special < n; ++special) {
         x[special] = 1048576.0;
         const View vx(x.data(), n), vy(y.data(), n);
         const double want = (n - 1) * 0.125 + 1048576.0;
         ASSERT_EQ(sum(vx), want) << "size " << n << ", element " << special;
         ASSERT_EQ(dot(vx, vy), 2.0 * want) << "size " << n << ", element " << special;
         x[special] = 0.125;
      }
   }
}

TEST(Reductions, EmptyIsZeroAndSpecialValuesPropagate) {
   std::vector<double> x(100, 1.0);
   const View empty(x.data(), 0), none(nullptr, -3);
   EXPECT_EQ(bitsOf(sum(empty)), bitsOf(0.0));
   EXPECT_EQ(bitsOf(dot(none, none)), bitsOf(0.0));

   const double inf = std::numeric_limits<double>::infinity();
   for (const int n : {1, 5, 33, 100}) {
      for (const int at : {0, n / 2, n - 1}) {
         std::vector<double> v(n, 1.0);
         const View vv(v.data(), n);
         v[at] = std::numeric_limits<double>::quiet_NaN();
         EXPECT_TRUE(std::isnan(sum(vv))) << "NaN, size " << n << ", element " << at;
         v[at] = inf;
         EXPECT_EQ(sum(vv), inf) << "inf, size " << n << ", element " << at;
         v[at] = -inf;
         EXPECT_EQ(sum(vv), -inf) << "-inf, size " << n << ", element " << at;
         if (n > 1) {
            v[(at + 1) % n] = inf;
            EXPECT_TRUE(std::isnan(sum(vv))) << "inf - inf, size " << n << ", element " << at;
         }
      }
   }
   // Every partial starts at +0, also in the short sums that leave out the
   // partials no element reaches.
   std::vector<double> zeros(sizes().back(), -0.0), plusZeros(zeros.size(), 0.0);
   for (const int n : sizes()) {
      const View vz(zeros.data(), n), vp(plusZeros.data(), n);
      EXPECT_EQ(bitsOf(sum(vz)), bitsOf(0.0)) << "-0 elements, size " << n;
      EXPECT_EQ(bitsOf(sum(-vp)), bitsOf(0.0)) << "-(+0) elements, size " << n;
      EXPECT_EQ(bitsOf(dot(vz, vp)), bitsOf(0.0)) << "-0 products, size " << n;
   }
}

// Signed zeros, infinities and NaNs at every size up to three steps of
// partials and past, bit for bit against the documented order: a sum that
// leaves out the additions from +0 must give +0 where every term it adds
// is -0, and nothing else may change. All NaNs are the one the processor
// makes of inf - inf, so that every NaN of a sum has the same bits
// whichever operand an addition takes it from.
TEST(Reductions, SignedZerosInfinitiesAndNaNsFollowTheDocumentedOrder) {
   const double inf = std::numeric_limits<double>::infinity();
   volatile double infinity = inf;
   const double nan = infinity - infinity;
   struct Mix {
      const char* name;
      std::vector<double> from;
   };
   const Mix mixes[] = {
       {"-0 and +0", {-0.0, -0.0, -0.0, 0.0}},
       {"-0, +0 and cancelling values", {-0.0, -0.0, 0.0, 1.5, -1.5, 0.25, -0.25}},
       {"-0 and infinities", {-0.0, -0.0, -0.0, inf, -inf}},
       {"-0, values and a NaN", {-0.0, -0.0, -0.0, 3.0, -0.5, nan}},
   };
   std::mt19937 random(17);
   std::vector<double> xs(100 + 8), ones(xs.size(), 1.0);
   for (const Mix& mix : mixes) {
      std::uniform_int_distribution<std::size_t> pick(0, mix.from.size() - 1);
      for (int n = 0; n <= 100; ++n) {
         for (int draw = 0; draw < 20; ++draw) {
            const int offset = draw % 4;
            // Every fourth draw all -0 but one element, wherever it is.
            for (double& v : xs)
               v = draw % 4 == 3 ? -0.0 : mix.from[pick(random)];
            if (draw % 4 == 3 && n > 0)
               xs[offset + draw * 7 % n] = mix.from[pick(random)];
            const double* x = xs.data() + offset;
            const View vx(const_cast<double*>(x), n), vones(ones.data(), n);
            const std::string what = std::string(mix.name) + ", size " + std::to_string(n) +
                                     ", draw " + std::to_string(draw);
            const double want = documentedSum(n, [&](int i) { return x[i]; });
            EXPECT_EQ(bitsOf(sum(vx)), bitsOf(want)) << "sum(x), " << what;
            EXPECT_EQ(bitsOf(dot(vx, vones)), bitsOf(want)) << "dot(x, 1), " << what;
            // -NaN is a NaN of its own, and the compiler may subtract x
            // where the reference adds -x: of a NaN sum, only that it is one.
            const double negated = documentedSum(n, [&](int i) { return -x[i]; });
            if (std::isnan(negated))
               EXPECT_TRUE(std::isnan(sum(-vx))) << "sum(-x), " << what;
            else
               EXPECT_EQ(bitsOf(sum(-vx)), bitsOf(negated)) << "sum(-x), " << what;
         }
      }
   }
}

// Storage on a 64-byte boundary (a cache line and the widest vector), and a
// view of `n` elements `offset` elements past it; under AddressSanitizer
// everything of the storage outside the view is poisoned, so that a load
// before or after the view is reported.
template <typename Value>
class AlignedStorage {
public:
   explicit AlignedStorage(std::size_t count)
       : count(count)
       , data(static_cast<Value*>(std::aligned_alloc(64, bytesFor(count)))) {}
   AlignedStorage(const AlignedStorage&) = delete;
   AlignedStorage& operator=(const AlignedStorage&) = delete;
   ~AlignedStorage() {
      ASAN_UNPOISON_MEMORY_REGION(data, bytesFor(count));
      std::free(data);
   }
   // The storage, all of it writable again.
   Value* begin() {
      ASAN_UNPOISON_MEMORY_REGION(data, bytesFor(count));
      return data;
   }
   ZKR::Containers::VectorView<Value, ZKR::Devices::Host, int> view(int offset, int n) {
      ASAN_UNPOISON_MEMORY_REGION(data, bytesFor(count));
      ASAN_POISON_MEMORY_REGION(data, offset * sizeof(Value));
      ASAN_POISON_MEMORY_REGION(data + offset + n, (count - offset - n) * sizeof(Value));
      return {data + offset, n};
   }

private:
   static std::size_t bytesFor(std::size_t count) { return (count * sizeof(Value) + 63) / 64 * 64; }
   std::size_t count;
   Value* data;
};

// Long sums of views at every element offset from a cache line's start, up
// to a whole 64-byte vector, in doubles and floats: where every load of the
// loop may be aligned, and the partials have to be taken in their
// documented places from lanes that hold other ones. Signed zeros among the
// values, and all -0: a partial that took an element in the place of a +0
// would show, and so would a sum of -0 that is not the documented +0.
template <typename Value>
void expectDocumentedSumsAtEveryOffset() {
   constexpr int lanes = 64 / sizeof(Value);
   const int sizes[] = {95, 127, 128, 129, 130, 159, 160, 161, 200, 255, 256, 257, 510, 515, 2000};
   AlignedStorage<Value> storage(2000 + lanes);
   std::mt19937 random(23);
   std::uniform_int_distribution<int> pick(0, 9);
   struct Fill {
      const char* name;
      bool signedZeros; // eight elements in ten +0 or -0
      bool allMinusZero;
   };
   const Fill fills[] = {
       {"values", false, false}, {"signed zeros", true, false}, {"-0", false, true}};
   for (const int n : sizes) {
      for (int offset = 0; offset < lanes; ++offset) {
         for (const Fill& fill : fills) {
            const bool zeros = fill.signedZeros, minusZeros = fill.allMinusZero;
            Value* const x = storage.begin() + offset;
            for (int i = 0; i < n; ++i) {
               const int k = pick(random);
               x[i] = minusZeros       ? Value(-0.0)
                      : zeros && k < 8 ? Value(k % 2 == 0 ? -0.0 : 0.0)
                                       : std::ldexp(Value(k + 1) / Value(7), (i * 13) % 40 - 20);
            }
            const Value expected = documentedSum<Value>(n, [&](int i) { return x[i]; });
            const Value got = sum(storage.view(offset, n));
            EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0)
                << sizeof(Value) << "-byte " << fill.name << ", size " << n << ", offset "
                << offset;
         }
      }
   }
}

TEST(Reductions, FollowTheDocumentedOrderAtEveryOffsetFromAVector) {
   expectDocumentedSumsAtEveryOffset<double>();
   expectDocumentedSumsAtEveryOffset<float>();
}

// The result has the value type of the elements, and other value types
// follow their own order of partials (for floats, also 32).
TEST(Reductions, OtherValueTypes) {
   std::vector<float> f(70);
   std::vector<long long> k(70);
   for (int i = 0; i < 70; ++i) {
      f[i] = 1.0f / static_cast<float>(i + 1);
      k[i] = i * 1000003LL;
   }
   using FloatView = ZKR::Containers::VectorView<float, ZKR::Devices::Host, int>;
   const FloatView vf(f.data(), 70);
   const ZKR::Containers::VectorView<long long, ZKR::Devices::Host, int> vk(k.data(), 70);
   static_assert(std::is_same_v<decltype(sum(vf)), float>);
   static_assert(std::is_same_v<decltype(dot(vk, vk)), long long>);
   // Every size up to two steps of partials: floats fill 16 lanes at 64
   // bytes, so the short sums take their own paths there.
   for (int n = 0; n <= 70; ++n) {
      const float expected = documentedSum<float>(n, [&](int i) { return f[i]; });
      float got = sum(FloatView(f.data(), n));
      EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << "floats, size " << n;
   }
   long long total = 0;
   for (long long v : k)
      total += v * v;
   EXPECT_EQ(dot(vk, vk), total);
}

} // namespace
