#include "expressions/Expressions.h"
#include "library/containers/Vector.h"
#include "library/containers/VectorView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace {

// A binary built for AVX-512 runs its tests only where the processor has it.
#if defined(__AVX512F__) && (defined(__x86_64__) || defined(__i386__))
class NeedsAvx512 : public ::testing::Environment {
   void SetUp() override {
      if (!__builtin_cpu_supports("avx512f"))
         GTEST_SKIP() << "this processor has no AVX-512F: the tests of this build (vectors of "
                      << ZKR::Containers::BlockVectorBytes << " bytes) are skipped";
   }
};
::testing::Environment* const needsAvx512 = ::testing::AddGlobalTestEnvironment(new NeedsAvx512);
#endif

using View = ZKR::Containers::VectorView<double, ZKR::Devices::Host, int>;
using Vector = ZKR::Containers::Vector<double, ZKR::Devices::Host, int>;

static_assert(
    std::is_same_v<decltype(std::declval<View>() + std::declval<View>() + std::declval<View>()),
                   VectorAddition<VectorAddition<View, View>, View>>,
    "a chain groups from the left");
static_assert(sizeof(View) == sizeof(double*) + sizeof(int) + 4, "a view is a pointer and a size");

// The blocked evaluation of this build: its vector width, and the elements of
// one step of its main loop for each value type tested (the remainder takes
// half a step, a quarter, ..., one element).
template <typename Value>
constexpr int stepOf = ZKR::Containers::BlockEvaluator<
    ZKR::Containers::VectorView<Value, ZKR::Devices::Host, int>,
    ZKR::Containers::VectorView<Value, ZKR::Devices::Host, int>>::Step;
constexpr int Step = stepOf<double>;

// Sizes around every block of the evaluation of doubles: each remainder
// alone and after whole steps, and a long vector.
std::vector<int> sizesAroundBlocks() {
   std::vector<int> sizes;
   for (int n = 1; n <= 2 * Step + 1; ++n)
      sizes.push_back(n);
   for (int n : {3 * Step - 1, 3 * Step, 3 * Step + Step / 2 + 1, 515})
      sizes.push_back(n);
   return sizes;
}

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
   // Reading it would crash. Null through a volatile: a null pointer that
   // g++ sees would make it warn of reads in the loops that never run.
   double* volatile null = nullptr;
   const View nowhere(null, 100);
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
// Short destinations too, where an operand a few elements before the
// destination may end before it or reach into it.
TEST(EvaluateFor, OverlapAtAnyOffsetGivesTheSequentialResult) {
   constexpr int margin = 48;
   for (const int size : {1, 2, 3, 5, 8, 10, Step - 1, Step, Step + 1, 100}) {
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
            ASSERT_TRUE(sameBits(buffer[i], expected[i]))
                << "size " << size << " offset " << offset << " index " << i;
      }
   }
}

// The same around the edges of the one test of overlap, in doubles and in
// floats (whose step is twice as many elements): an operand one step
// before the destination overlaps no block that reads it too late, one
// element less than a step before it does, and an operand that is the
// destination's own storage reads each element first. Sizes with every kind
// of remainder (with AVX-512: a masked vector where no operand is the
// destination, blocks of halves where one is).
template <typename Value>
void checkOverlapAtTheStepEdges() {
   using ValueView = ZKR::Containers::VectorView<Value, ZKR::Devices::Host, int>;
   constexpr int step = stepOf<Value>;
   const int margin = step + 2;
   for (const int size : {1, 3, step / 2 + 3, step - 1, step + 5, 2 * step + step / 2 + 1}) {
      for (const int offset : {-step - 1, -step, -step + 1, -1, 0, 1}) {
         std::mt19937_64 random(static_cast<unsigned>(size * 1000 + offset + 100));
         std::uniform_real_distribution<Value> value(-1e3, 1e3);
         std::vector<Value> initial(size + 2 * margin), other(size);
         for (Value& v : initial)
            v = value(random);
         for (Value& v : other)
            v = value(random);

         std::vector<Value> expected = initial;
         for (int i = 0; i < size; ++i)
            expected[margin + i] = expected[margin + offset + i] + other[i];

         std::vector<Value> buffer = initial;
         ValueView destination(buffer.data() + margin, size);
         const ValueView operand(buffer.data() + margin + offset, size);
         destination.evaluateFor(ValueView(other.data(), size) + operand);
         for (std::size_t i = 0; i < buffer.size(); ++i)
            ASSERT_EQ(std::memcmp(&buffer[i], &expected[i], sizeof(Value)), 0)
                << sizeof(Value) << "-byte values, size " << size << ", offset " << offset
                << ", index " << static_cast<int>(i) - margin;
      }
   }
}

TEST(EvaluateFor, OverlapAtTheEdgesOfAStepGivesTheSequentialResult) {
   checkOverlapAtTheStepEdges<double>();
   checkOverlapAtTheStepEdges<float>();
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

// The blocked evaluation against the element-by-element loop, around every
// block boundary: destinations of 0 to two steps and a half (with 32-byte
// vectors the main loop takes 16 doubles a step, the remainder 8, 4, 2 and 1),
// at every misalignment of the destination and the operands within a vector,
// with operands whose sums depend on the order of the additions.
template <typename Value>
struct Buffers {
   // Room for an offset of up to one 64-byte line of elements before the
   // data, which starts on a 64-byte boundary, and a guard of sentinels
   // after it.
   static constexpr int lead = 64 / sizeof(Value), guard = 8;

   Buffers(int size, int operands, unsigned seed)
       : size(size) {
      std::mt19937_64 random(seed);
      for (int k = 0; k <= operands; ++k) {
         storage.emplace_back(2 * lead + size + guard);
         for (Value& v : storage.back())
            v = value(random);
      }
   }

   // Values of many magnitudes, so that regrouping any two additions changes
   // the result; small integers for integer types.
   static Value value(std::mt19937_64& random) {
      if constexpr (std::is_floating_point_v<Value>) {
         std::uniform_real_distribution<Value> mantissa(-1, 1);
         std::uniform_int_distribution<int> exponent(-40, 40);
         return std::ldexp(mantissa(random), exponent(random));
      } else {
         return static_cast<Value>(std::uniform_int_distribution<int>(-1000, 1000)(random));
      }
   }

   // The element `offset` elements before the first 64-byte boundary after
   // the lead.
   Value* at(int which, int offset) {
      Value* p = storage[which].data() + lead;
      while (reinterpret_cast<std::uintptr_t>(p) % 64 != 0)
         ++p;
      return p - offset;
   }

   int size;
   std::vector<std::vector<Value>> storage; // the destination last
};

template <typename Value>
bool sameValue(Value x, Value y) {
   return std::memcmp(&x, &y, sizeof(Value)) == 0;
}

// Checks one evaluation of `sum` into `destination`: element i must be
// `expected(i)`, and nothing around the destination may change.
template <typename Value, typename Expected>
void expectElements(const std::vector<Value>& before, const std::vector<Value>& after,
                    const Value* storage, const Value* destination, int size,
                    const Expected& expected, const std::string& what) {
   const std::ptrdiff_t first = destination - storage;
   for (std::ptrdiff_t j = 0; j < static_cast<std::ptrdiff_t>(after.size()); ++j) {
      const bool inside = j >= first && j < first + size;
      const Value want = inside ? expected(static_cast<int>(j - first)) : before[j];
      ASSERT_TRUE(sameValue(after[j], want))
          << what << ", index " << j - first << (inside ? "" : " (outside the destination)");
   }
}

template <typename Value>
void checkAroundBlocks() {
   using ValueView = ZKR::Containers::VectorView<Value, ZKR::Devices::Host, int>;
   for (int size = 0; size <= 2 * stepOf<Value> + stepOf<Value> / 2 + 3; ++size) {
      // Offsets in elements from a 64-byte boundary: destination, then
      // operands; for doubles every residue of a 64-byte vector shows up,
      // and so does every first block before an aligned destination.
      for (int shift = 0; shift < 8; ++shift) {
         const int destinationOffset = shift, aOffset = (shift * 3) % 8, bOffset = 7 - shift;
         Buffers<Value> buffers(size, 3, 100 * size + shift);
         const Value* a = buffers.at(0, aOffset);
         const Value* b = buffers.at(1, bOffset);
         const Value* c = buffers.at(2, 0);
         Value* out = buffers.at(3, destinationOffset);
         const ValueView va(const_cast<Value*>(a), size), vb(const_cast<Value*>(b), size),
             vc(const_cast<Value*>(c), size);
         ValueView destination(out, size);
         const std::string what = "size " + std::to_string(size) + ", shift " +
                                  std::to_string(shift) + ", " + typeid(Value).name();

         auto before = buffers.storage[3];
         destination.evaluateFor(va + vb);
         expectElements(
             before, buffers.storage[3], buffers.storage[3].data(), out, size,
             [&](int i) -> Value { return a[i] + b[i]; }, what + ", 2 terms");
         before = buffers.storage[3];
         destination.evaluateFor(va + vb + vc + vc + vb + vb + va + vc + vb + va);
         expectElements(
             before, buffers.storage[3], buffers.storage[3].data(), out, size,
             [&](int i) -> Value {
                Value s = a[i];
                for (const Value* p : {b, c, c, b, b, a, c, b, a})
                   s = s + p[i];
                return s;
             },
             what + ", 10 terms");
         before = buffers.storage[3];
         destination.evaluateFor(vc);
         expectElements(
             before, buffers.storage[3], buffers.storage[3].data(), out, size,
             [&](int i) { return c[i]; }, what + ", a copy");
      }
   }
}

TEST(EvaluateFor, BlocksOfAnySizeAndAlignmentGiveTheSequentialBits) {
   checkAroundBlocks<double>();
   checkAroundBlocks<float>();
   checkAroundBlocks<int>();
   checkAroundBlocks<long long>();
}

// Ten distinct operands, each at its own misalignment, and a chain whose
// partial sums cancel: an addition regrouped or carried in wider precision
// shows up in the result.
TEST(EvaluateFor, TenDistinctOperandsAddFromTheLeft) {
   constexpr int terms = 10;
   for (int size : sizesAroundBlocks()) {
      Buffers<double> buffers(size, terms, 7 + size);
      const double* p[terms];
      for (int k = 0; k < terms; ++k)
         p[k] = buffers.at(k, k % 8);
      // Element 0: 1 + 1e16 - 1e16 + ... is 0 from the left, not 1.
      const_cast<double*>(p[0])[0] = 1.0;
      const_cast<double*>(p[1])[0] = 1e16;
      const_cast<double*>(p[2])[0] = -1e16;
      // The last element: 0.1 + 0.2 + 0.3 differs from 0.1 + (0.2 + 0.3).
      const_cast<double*>(p[7])[size - 1] = 0.1;
      const_cast<double*>(p[8])[size - 1] = 0.2;
      const_cast<double*>(p[9])[size - 1] = 0.3;
      auto v = [&](int k) { return View(const_cast<double*>(p[k]), size); };
      double* out = buffers.at(terms, 1);
      const auto before = buffers.storage[terms];
      View(out, size).evaluateFor(v(0) + v(1) + v(2) + v(3) + v(4) + v(5) + v(6) + v(7) + v(8) +
                                  v(9));
      expectElements(
          before, buffers.storage[terms], buffers.storage[terms].data(), out, size,
          [&](int i) {
             double s = p[0][i];
             for (int k = 1; k < terms; ++k)
                s += p[k][i];
             return s;
          },
          "size " + std::to_string(size));
      // (1 + 1e16) - 1e16 is exactly 0, so element 0 is the sum of the other
      // seven from the left; 1e16 - 1e16 first would leave 1 more.
      double rest = p[3][0];
      for (int k = 4; k < terms; ++k)
         rest += p[k][0];
      EXPECT_TRUE(sameBits(out[0], rest)) << "size " << size;
   }
}

// The destination inside the storage of one of the operands of a long chain,
// shifted by up to a step and more either way, at sizes around the blocks: every overlap
// must give the element-by-element result, whichever operand overlaps.
TEST(EvaluateFor, OverlapWithAnyOperandOfAChainGivesTheSequentialResult) {
   constexpr int margin = Step + 8;
   for (int size : {1, 3, 4, 5, 8, 13, Step, Step + 1, 2 * Step + 1, 70}) {
      for (int which = 0; which < 3; ++which) {
         for (int offset = -Step - 4; offset <= Step + 4; ++offset) {
            auto shared = randomValues(size + 2 * margin, 30 + size);
            const auto p = randomValues(size, 31), q = randomValues(size, 32);
            auto expected = shared;
            double* const sharedOut = expected.data() + margin;
            const double* const sharedIn = expected.data() + margin + offset;
            for (int i = 0; i < size; ++i) {
               const double operand = sharedIn[i];
               const double x = which == 0 ? operand : p[i];
               const double y = which == 1 ? operand : q[i];
               const double z = which == 2 ? operand : p[i];
               sharedOut[i] = x + y + z + y + x;
            }
            View destination(shared.data() + margin, size);
            const View overlapping(shared.data() + margin + offset, size);
            const View vp(const_cast<double*>(p.data()), size),
                vq(const_cast<double*>(q.data()), size);
            const View x = which == 0 ? overlapping : vp;
            const View y = which == 1 ? overlapping : vq;
            const View z = which == 2 ? overlapping : vp;
            destination.evaluateFor(x + y + z + y + x);
            for (std::size_t i = 0; i < shared.size(); ++i)
               ASSERT_TRUE(sameBits(shared[i], expected[i]))
                   << "size " << size << ", operand " << which << ", offset " << offset
                   << ", index " << static_cast<int>(i) - margin;
         }
      }
   }
}

// An expression type that gives elements but does not list its operands is
// evaluated one element after the other once it chooses to be (without that
// it does not compile: see compile/element_loop_not_chosen.cpp).
struct Iota {
   using Evaluation = ZKR::Containers::ElementLoop;
   double operator[](int i) const { return i; }
};

TEST(EvaluateFor, AcceptsAnyIndexableExpression) {
   std::vector<double> out(37);
   View(out.data(), 37).evaluateFor(Iota{});
   for (int i = 0; i < 37; ++i)
      ASSERT_EQ(out[i], i);
}

// ------------------------------------------------------ the node's operation ---

// A second operation, the library's subtraction: the node is the generic
// one, with its operation; the evaluator must apply it in both of its paths.
// Traits of types, not values: both sides of a - and of a && are meant to be
// alike here.
// NOLINTBEGIN(misc-redundant-expression)
static_assert(ZKR::Containers::IsExpressionNode<
                  ZKR::Containers::BinaryNode<ZKR::Containers::Minus, View, View>>::value &&
                  ZKR::Containers::IsExpressionNode<VectorAddition<View, View>>::value &&
                  !ZKR::Containers::IsExpressionNode<View>::value &&
                  !ZKR::Containers::IsExpressionNode<struct Iota>::value,
              "a node is a type with operands and an operation");
static_assert(View::isBlockable<decltype(std::declval<View>() - std::declval<View>())>() &&
                  View::isBlockable<decltype(std::declval<View>() - std::declval<View>() +
                                             std::declval<View>())>(),
              "a node of any operation is evaluated block by block");
// NOLINTEND(misc-redundant-expression)

// Three operands and the expressions over them, each with its element loop
// as the reference, written out with the operators of double.
struct MixedOperations {
   const char* name;
   double (*reference)(double a, double b, double c);
};

template <typename Evaluate>
void forEachMixedOperation(const View& a, const View& b, const View& c, Evaluate evaluate) {
   const MixedOperations table[] = {
       {"a - b", [](double x, double y, double) { return x - y; }},
       {"b - a", [](double x, double y, double) { return y - x; }},
       {"a - b - c", [](double x, double y, double z) { return x - y - z; }},
       {"a - (b - c)", [](double x, double y, double z) { return x - (y - z); }},
       {"a + b - c + a - b", [](double x, double y, double z) { return x + y - z + x - y; }},
       {"(a - b) + (c - a)", [](double x, double y, double z) { return (x - y) + (z - x); }},
   };
   evaluate(table[0], a - b);
   evaluate(table[1], b - a);
   evaluate(table[2], a - b - c);
   evaluate(table[3], a - (b - c));
   evaluate(table[4], a + b - c + a - b);
   evaluate(table[5], (a - b) + (c - a));
}

TEST(NodeOperation, ASubtractingNodeGivesTheBitsOfItsElementLoop) {
   for (int size : sizesAroundBlocks()) {
      Buffers<double> buffers(size, 3, 50 + size);
      double* a = buffers.at(0, 1);
      double* b = buffers.at(1, 2);
      double* c = buffers.at(2, 0);
      double* out = buffers.at(3, 3);
      View destination(out, size);
      forEachMixedOperation(View(a, size), View(b, size), View(c, size),
                            [&](const MixedOperations& row, const auto& expression) {
                               EXPECT_TRUE(destination.takesBlockedPath(expression)) << row.name;
                               const auto before = buffers.storage[3];
                               destination.evaluateFor(expression);
                               expectElements(
                                   before, buffers.storage[3], buffers.storage[3].data(), out, size,
                                   [&](int i) { return row.reference(a[i], b[i], c[i]); },
                                   std::string(row.name) + ", size " + std::to_string(size));
                            });
   }
}

// The element path of the same nodes: the destination overlapping an
// operand a few elements after it, where blocks would read elements already
// overwritten.
TEST(NodeOperation, ASubtractingNodeOverlappingItsDestinationGivesTheSequentialResult) {
   constexpr int margin = Step + 8;
   for (int size : {1, 5, Step, 2 * Step + 3}) {
      for (int offset : {-Step - 1, -Step, -3, -1, 0, 1, 3, Step}) {
         const auto initial = randomValues(size + 2 * margin, 60);
         const auto q = randomValues(size, 61), r = randomValues(size, 62);
         const View vq(const_cast<double*>(q.data()), size),
             vr(const_cast<double*>(r.data()), size);
         auto buffer = initial;
         View destination(buffer.data() + margin, size);
         const View shared(buffer.data() + margin + offset, size);
         forEachMixedOperation(
             shared, vq, vr, [&](const MixedOperations& row, const auto& expression) {
                buffer = initial;
                auto expected = initial;
                for (int i = 0; i < size; ++i)
                   expected[margin + i] = row.reference(expected[margin + offset + i], q[i], r[i]);
                destination.evaluateFor(expression);
                for (std::size_t i = 0; i < buffer.size(); ++i)
                   ASSERT_TRUE(sameBits(buffer[i], expected[i]))
                       << row.name << ", size " << size << ", offset " << offset << ", index "
                       << static_cast<int>(i) - margin;
             });
      }
   }
}

// ---------------------------------------------------------- the path taken ---

// x = x + y, the destination the storage of an operand: every element is
// read before it is overwritten, so the blocked loop gives the sequential
// result and must be taken (the element loop is several times slower). An
// operand that starts one element before the destination must not be.
// (A change that sends in-place sums to the element loop passes every test
// of the results.)
TEST(BlockedPath, InPlaceSumsTakeTheBlockedLoop) {
   for (int size : {1, 2, Step - 1, Step, Step + 1, 515}) {
      std::vector<double> x(size + 1, 1.0), y(size, 2.0);
      View vx(x.data() + 1, size);
      const View vy(y.data(), size);
      EXPECT_TRUE(vx.takesBlockedPath(vx + vy)) << "x + y, size " << size;
      EXPECT_TRUE(vx.takesBlockedPath(vy + vx)) << "y + x, size " << size;
      EXPECT_TRUE(vx.takesBlockedPath(vx + vx + vy + vx)) << "x + x + y + x, size " << size;
      EXPECT_TRUE(vx.takesBlockedPath(vx)) << "x, size " << size;
      // Reaching one element into the destination (for a size of 1 it ends
      // just before it, which overlaps nothing).
      const View before(x.data(), size);
      EXPECT_EQ(vx.takesBlockedPath(before + vy), size == 1) << "one element before, size " << size;
      EXPECT_EQ(vx.takesBlockedPath(vy + before + vx), size == 1)
          << "one element before, second of three, size " << size;
      EXPECT_EQ(View(x.data(), 0).takesBlockedPath(vx + vy), false) << "an empty destination";
   }
}

TEST(BlockedPath, OnlyTreesOfViewsOfTheDestinationTypeAreBlocked) {
   using FloatView = ZKR::Containers::VectorView<float, ZKR::Devices::Host, int>;
   static_assert(View::isBlockable<View>() && View::isBlockable<VectorAddition<View, View>>());
   static_assert(!View::isBlockable<Iota>() && !View::isBlockable<FloatView>() &&
                 !View::isBlockable<VectorAddition<View, FloatView>>());
   std::vector<double> out(4);
   EXPECT_FALSE(View(out.data(), 4).takesBlockedPath(Iota{}));
}

// ---------------------------------------------------------- NaN payloads ---

// NaNs with payloads of their own, quiet and signalling. An addition with one
// NaN operand gives that NaN, quieted (bit 51 set), whatever the order; an
// addition of two NaNs gives one of the two, on x86 the first operand's. Both
// compilers take an addition for commutative and may swap its operands, in
// their plain loops as in the blocked one (g++ does so in some iterations of
// a vectorised element loop and not in others; clang++ with SSE2 in all of
// them), so which of two NaNs comes out is left to the compiler. Everything
// else is pinned: each NaN reaches the result with its own payload, no
// addition is dropped or taken from another element, numbers are added
// exactly as the element loop adds them.
double nanWithPayload(std::uint64_t payload) {
   const std::uint64_t bits = 0x7ff0000000000000u | payload;
   double x;
   std::memcpy(&x, &bits, sizeof x);
   return x;
}

std::uint64_t bitsOf(double x) {
   std::uint64_t bits;
   std::memcpy(&bits, &x, sizeof bits);
   return bits;
}

std::uint64_t quieted(double x) {
   return bitsOf(x) | 0x8000000000000u;
}

TEST(NaNPayloads, EachNaNReachesTheResultWithItsPayload) {
   for (int size : sizesAroundBlocks()) {
      // a: NaNs everywhere, quiet and signalling, every element its own
      // payload; b: NaNs in some elements, numbers in the others; c: numbers.
      std::vector<double> a(size), b(size), c(size), out(size);
      const auto numbers = randomValues(2 * size, 70 + size);
      for (int i = 0; i < size; ++i) {
         a[i] = nanWithPayload((i % 2 ? 0x8000000000000u : 0) | (0x1000 + i));
         b[i] = i % 3 == 1 ? nanWithPayload(0x2000 + i) : numbers[i];
         c[i] = numbers[size + i];
      }
      const View va(a.data(), size), vb(b.data(), size), vc(c.data(), size);
      View destination(out.data(), size);
      ASSERT_TRUE(destination.takesBlockedPath(va + vb + vc));
      const auto expectBits = [&](const char* what, auto expected) {
         for (int i = 0; i < size; ++i)
            ASSERT_EQ(bitsOf(out[i]), expected(i))
                << what << ", size " << size << ", element " << i;
      };

      // One NaN among numbers: its payload, in any position of the chain.
      destination.evaluateFor(vc + va + vc);
      expectBits("c + a + c", [&](int i) { return quieted(a[i]); });
      destination.evaluateFor(vc + vc + vb);
      expectBits("c + c + b", [&](int i) {
         return std::isnan(b[i]) ? quieted(b[i]) : bitsOf(c[i] + c[i] + b[i]);
      });
      destination.evaluateFor(vb + vc + vc + vc + vb);
      expectBits("b + c + c + c + b", [&](int i) {
         return std::isnan(b[i]) ? quieted(b[i]) : bitsOf(b[i] + c[i] + c[i] + c[i] + b[i]);
      });

      // Two NaNs in one addition: one of the two payloads, never another.
      for (int order = 0; order < 2; ++order) {
         destination.evaluateFor(order == 0 ? va + vc + vb : vb + vc + va);
         for (int i = 0; i < size; ++i) {
            const std::uint64_t got = bitsOf(out[i]);
            if (std::isnan(b[i]))
               ASSERT_TRUE(got == quieted(a[i]) || got == quieted(b[i]))
                   << "order " << order << ", size " << size << ", element " << i;
            else
               ASSERT_EQ(got, quieted(a[i]))
                   << "order " << order << ", size " << size << ", element " << i;
         }
      }
   }
}

// ---------------------------------------------------------- vector width ---

TEST(BlockWidth, FollowsTheTargetUnlessChosen) {
#if defined(ZKR_VECTOR_BYTES)
   EXPECT_EQ(ZKR::Containers::BlockVectorBytes, ZKR_VECTOR_BYTES);
#elif defined(__AVX512F__)
   EXPECT_EQ(ZKR::Containers::BlockVectorBytes, 64);
#elif defined(__AVX__)
   EXPECT_EQ(ZKR::Containers::BlockVectorBytes, 32);
#else
   EXPECT_EQ(ZKR::Containers::BlockVectorBytes, 16);
#endif
   // A step is four vectors, of any element type.
   EXPECT_EQ(stepOf<double> * 8, 4 * ZKR::Containers::BlockVectorBytes);
   EXPECT_EQ(stepOf<float> * 4, 4 * ZKR::Containers::BlockVectorBytes);
   EXPECT_EQ(stepOf<long long> * 8, 4 * ZKR::Containers::BlockVectorBytes);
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
