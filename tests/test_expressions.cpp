#include "expressions/VectorAddition.h"
#include "library/containers/Vector.h"
#include "library/containers/VectorView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>
#include <type_traits>
#include <vector>

namespace {

using View = ZKR::Containers::VectorView<double, ZKR::Devices::Host, int>;
using Vector = ZKR::Containers::Vector<double, ZKR::Devices::Host, int>;

static_assert(
    std::is_same_v<decltype(std::declval<View>() + std::declval<View>() + std::declval<View>()),
                   VectorAddition<VectorAddition<View, View>, View>>,
    "a chain groups from the left");
static_assert(sizeof(View) == sizeof(double*) + sizeof(int) + 4, "a view is a pointer and a size");

bool sameBits(double x, double y) {
   return std::memcmp(&x, &y, sizeof(double)) == 0;
}

std::vector<double> randomValues(std::size_t count, unsigned seed) {
   std::mt19937_64 random(seed);
   std::uniform_real_distribution<double> value(-1e3, 1e3);
   std::vector<double> values(count);
   for (double& v : values)
      v = value(random);
   return values;
}

// The ten-term sum, one element after the other, as the reference.
double tenTerms(double a, double b, double c) {
   return a + b + c + c + b + b + a + c + b + a;
}

TEST(EvaluateFor, EmptyAndNegativeDestinationsTouchNothing) {
   std::vector<double> untouched(100, 5.0);
   const View nowhere(nullptr, 100); // reading it would crash
   for (int size : {0, -1, -100}) {
      View destination(untouched.data(), size);
      destination.evaluateFor(nowhere + nowhere);
      EXPECT_EQ(untouched, std::vector<double>(100, 5.0));
   }
}

TEST(EvaluateFor, EverySizeWritesExactlyItsElements) {
   constexpr int guard = 8;
   const double sentinel = -7.25;
   for (int n = 1; n <= 600; n += (n < 70 ? 1 : 37)) {
      for (int size : {n, n == 1 ? 1 : 510, n == 1 ? 1 : 515}) {
         Vector a(size), b(size), c(size);
         for (int i = 0; i < size; ++i) {
            a.getData()[i] = 1.5;
            b.getData()[i] = 3.0;
            c.getData()[i] = 25.0;
         }
         const View va(a.getData(), size), vb(b.getData(), size), vc(c.getData(), size);
         std::vector<double> out(size + 2 * guard, sentinel);
         View destination(out.data() + guard, size);

         destination.evaluateFor(va + vb);
         for (int i = 0; i < size; ++i)
            ASSERT_EQ(out[guard + i], 4.5) << "size " << size << " element " << i;

         destination.evaluateFor(va + vb + vc + vc + vb + vb + va + vc + vb + va);
         for (int i = 0; i < size; ++i)
            ASSERT_EQ(out[guard + i], 91.5) << "size " << size << " element " << i;
         for (int i = 0; i < guard; ++i) {
            ASSERT_EQ(out[i], sentinel);
            ASSERT_EQ(out[guard + size + i], sentinel);
         }
         EXPECT_EQ(a.getData()[size - 1], 1.5);
         EXPECT_EQ(b.getData()[size - 1], 3.0);
         EXPECT_EQ(c.getData()[size - 1], 25.0);
      }
   }
}

TEST(EvaluateFor, OnlyTheDestinationSizeIsRead) {
   // Operands of exactly 3 elements, views that claim 1000: reading past the
   // third element shows up under AddressSanitizer.
   Vector x(3), y(3);
   for (int i = 0; i < 3; ++i) {
      x.getData()[i] = i;
      y.getData()[i] = 10 * i;
   }
   double out[3] = {};
   View(out, 3).evaluateFor(View(x.getData(), 1000) + View(y.getData(), 1000));
   EXPECT_EQ(out[2], 22.0);
}

TEST(EvaluateFor, AddsFromTheLeftWithOneRoundingPerAddition) {
   std::vector<double> one{1.0}, big{1e16}, minusBig{-1e16}, out{-1.0};
   View(out.data(), 1)
       .evaluateFor(View(one.data(), 1) + View(big.data(), 1) + View(minusBig.data(), 1));
   EXPECT_EQ(out[0], 0.0);

   std::vector<double> x(2, 1.0), y(2, 2.0), z(2, 3.0), result(2);
   const View vx(x.data(), 2), vy(y.data(), 2), vz(z.data(), 2);
   View(result.data(), 2).evaluateFor(vx + vz + vy + vz + vx);
   EXPECT_EQ(result, (std::vector<double>{10.0, 10.0}));
}

TEST(EvaluateFor, GivesTheBitsOfTheSequentialLoop) {
   for (int size : {1, 3, 4, 15, 16, 17, 31, 100, 510, 515, 2000}) {
      const auto a = randomValues(size, 1), b = randomValues(size, 2), c = randomValues(size, 3);
      std::vector<double> a2(a), b2(b), c2(c);
      // Special values too: signed zeros, infinities, NaN, subnormals.
      const double specials[] = {-0.0, std::numeric_limits<double>::infinity(),
                                 std::numeric_limits<double>::quiet_NaN(), 5e-324, 1e308};
      for (int i = 0; i < size && i < 5; ++i)
         a2[size - 1 - i] = specials[i];
      std::vector<double> out(size);
      const View va(a2.data(), size), vb(b2.data(), size), vc(c2.data(), size);
      View(out.data(), size).evaluateFor(va + vb + vc + vc + vb + vb + va + vc + vb + va);
      for (int i = 0; i < size; ++i)
         ASSERT_TRUE(sameBits(out[i], tenTerms(a2[i], b2[i], c2[i])))
             << "size " << size << " element " << i;
   }
}

TEST(EvaluateFor, DestinationThatIsAnOperandGetsTheSequentialResult) {
   for (int size : {1, 7, 16, 515}) {
      auto p = randomValues(size, 4);
      auto q = randomValues(size, 5);
      const auto before = p;
      View vp(p.data(), size);
      const View vq(q.data(), size);
      vp.evaluateFor(vp + vq);
      for (int i = 0; i < size; ++i)
         ASSERT_TRUE(sameBits(p[i], before[i] + q[i]));
      vp.evaluateFor(vq + vp + vp); // the destination twice, and not first
      for (int i = 0; i < size; ++i)
         ASSERT_TRUE(sameBits(p[i], q[i] + (before[i] + q[i]) + (before[i] + q[i])));
   }
}

// Destination and operand in one buffer at every offset from -40 to 40: the
// result must be that of the element-by-element loop, whatever the blocking.
TEST(EvaluateFor, OverlapAtAnyOffsetGivesTheSequentialResult) {
   constexpr int size = 100, margin = 48;
   for (int offset = -40; offset <= 40; ++offset) {
      const auto initial = randomValues(size + 2 * margin, 6);
      auto other = randomValues(size, 7);

      auto expected = initial;
      for (int i = 0; i < size; ++i)
         expected[margin + i] = expected[margin + offset + i] + other[i];

      auto buffer = initial;
      View destination(buffer.data() + margin, size);
      const View operand(buffer.data() + margin + offset, size);
      destination.evaluateFor(operand + View(other.data(), size));
      for (std::size_t i = 0; i < buffer.size(); ++i)
         ASSERT_TRUE(sameBits(buffer[i], expected[i])) << "offset " << offset << " index " << i;
   }
}

TEST(EvaluateFor, KeptExpressionReadsTheCurrentElements) {
   std::vector<double> x(4, 1.0), y(4, 2.0), out(4);
   const auto sum = View(x.data(), 4) + View(y.data(), 4);
   View destination(out.data(), 4);
   destination.evaluateFor(sum);
   x[2] = 100.0;
   destination.evaluateFor(sum);
   EXPECT_EQ(out, (std::vector<double>{3.0, 3.0, 102.0, 3.0}));
}

// An expression type that gives elements but does not list its operands is
// evaluated one element after the other.
struct Iota {
   double operator[](int i) const { return i; }
};

TEST(EvaluateFor, AcceptsAnyIndexableExpression) {
   std::vector<double> out(37);
   View(out.data(), 37).evaluateFor(Iota{});
   for (int i = 0; i < 37; ++i)
      ASSERT_EQ(out[i], i);
}

// ------------------------------------------------------------- lookup ---

// The sum x + z + y + z + x of views of 1.0, 2.0 and 3.0 (10.0 in every
// element), checked wherever it was formed.
struct FiveTerms {
   std::vector<double> x = std::vector<double>(6, 1.0), y = std::vector<double>(6, 2.0),
                       z = std::vector<double>(6, 3.0), out = std::vector<double>(6, 0.0);
   View vx{x.data(), 6}, vy{y.data(), 6}, vz{z.data(), 6};

   template <typename Expression>
   void expectTens(const Expression& expression) {
      std::fill(out.begin(), out.end(), 0.0);
      View(out.data(), 6).evaluateFor(expression);
      EXPECT_EQ(out, std::vector<double>(6, 10.0));
   }
};

} // namespace

// At global scope the operator is found twice, by ordinary lookup through its
// using-declaration and by argument-dependent lookup in ZKR::Containers: one
// function template, so no ambiguity. VectorAddition keeps its global name.
static void sumAtGlobalScope(FiveTerms& t) {
   auto sum = t.vx + t.vz + t.vy + t.vz + t.vx;
   static_assert(std::is_same_v<decltype(t.vx + t.vy), ::VectorAddition<View, View>>);
   static_assert(std::is_same_v<decltype(::operator+(t.vx, t.vy)), ::VectorAddition<View, View>>);
   static_assert(IsVectorExpression<decltype(sum)>::value && !IsVectorExpression<double>::value);
   t.expectTens(sum);
   t.expectTens(::VectorAddition<decltype(t.vx + t.vz + t.vy + t.vz), View>(
       t.vx + t.vz + t.vy + t.vz, t.vx));
}

// A namespace with an operator+ of its own, which hides every operator+ of
// the enclosing namespaces from ordinary lookup: sums of views are still
// found, by argument-dependent lookup, and its own operator still works.
namespace elsewhere {

struct Money {
   long cents;
};

inline Money operator+(Money left, Money right) {
   return Money{left.cents + right.cents};
}

TEST(Lookup, SumsOfViewsFormInANamespaceWithAnOperatorPlusOfItsOwn) {
   FiveTerms t;
   t.expectTens(t.vx + t.vz + t.vy + t.vz + t.vx);
   const auto node = t.vx + t.vy;
   t.expectTens(t.vz + node + t.vx + t.vz); // a node on the right as well
   EXPECT_EQ((Money{150} + Money{275}).cents, 425);
}

} // namespace elsewhere

TEST(Lookup, SumsOfViewsFormAtGlobalScope) {
   FiveTerms t;
   sumAtGlobalScope(t);
}
