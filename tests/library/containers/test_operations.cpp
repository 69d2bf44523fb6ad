// Every operation of the expressions on the blocked path, against the same
// formula evaluated on plain numbers one element after the other: the bits
// must be those of that element loop, at the vector width of the build (this
// source is built at 16, 32 and 64 bytes, see CMakeLists.txt).
#include "expressions/Expressions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using View = ZKR::Containers::VectorView<double, ZKR::Devices::Host, int>;

constexpr int Step = ZKR::Containers::BlockEvaluator<View, View>::Step;

template <typename Formula>
struct Row {
   const char* name;
   Formula formula;
};

template <typename Formula>
Row(const char*, Formula) -> Row<Formula>;

// Each row is one formula, written once as a generic lambda: given views it
// forms the expression, given doubles it computes the element loop's value
// (abs and sqrt are found by argument-dependent lookup for views, through the
// using-declarations for doubles).
#define ROW(formula)                                                                               \
   Row {                                                                                           \
#formula, [](const auto& a, const auto& b, const auto& c, double s) {                        \
         using std::abs;                                                                           \
         using std::sqrt;                                                                          \
         (void)a, (void)b, (void)c, (void)s;                                                       \
         return formula;                                                                           \
      }     \
   }

template <typename Evaluate>
void forEachOperation(Evaluate evaluate) {
   // Two expressions.
   evaluate(ROW(a + b));
   evaluate(ROW(a - b));
   evaluate(ROW(a * b));
   evaluate(ROW(a / b));
   // A scalar on either side.
   evaluate(ROW(s + a));
   evaluate(ROW(a + s));
   evaluate(ROW(s - a));
   evaluate(ROW(a - s));
   evaluate(ROW(s * a));
   evaluate(ROW(a * s));
   evaluate(ROW(s / a));
   evaluate(ROW(a / s));
   evaluate(ROW(2.0 * a));
   evaluate(ROW(1.0 / a));
   evaluate(ROW(a - 1.0));
   // Unary operations.
   evaluate(ROW(-a));
   evaluate(ROW(abs(a)));
   evaluate(ROW(sqrt(a)));
   evaluate(ROW(sqrt(abs(a))));
   // Mixed, nodes on either side.
   evaluate(ROW(s * a + b));
   evaluate(ROW(a * b - c));
   evaluate(ROW(a - b * c));
   evaluate(ROW(-(a - b) * c));
   evaluate(ROW(abs(a - b) / (c + s)));
   evaluate(ROW(sqrt(a * a + b * b)));
   evaluate(ROW(s - (a + b) / (s * c)));
   evaluate(ROW(-a + (-b) - s * abs(c)));
   evaluate(ROW(a * b * c * a * b * c - s));
}

// The same bits, but for the sign of a NaN: both compilers take an addition
// of negated operands for a subtraction (-a + -b as -b - a), in their plain
// loops as in the blocked one, and which NaN an operation gives first
// decides the sign. The payload stays pinned.
bool sameBits(double x, double y) {
   if (std::isnan(x) && std::isnan(y))
      return std::memcmp(&x, &y, sizeof x) == 0 || std::memcmp(&x, &(y = -y), sizeof x) == 0;
   return std::memcmp(&x, &y, sizeof x) == 0;
}

// Operands and a destination, each in a buffer of its own that starts on a
// 64-byte boundary, `offset` elements after it; sentinels around.
struct Operands {
   static constexpr int lead = 8, guard = 8;
   static constexpr double sentinel = -7.25;

   Operands(int size, const int (&offsets)[4], unsigned seed)
       : size(size) {
      std::mt19937_64 random(seed);
      std::uniform_real_distribution<double> mantissa(-1, 1);
      std::uniform_int_distribution<int> exponent(-30, 30);
      for (int k = 0; k < 4; ++k) {
         storage[k].assign(2 * lead + size + guard, sentinel);
         double* p = storage[k].data() + lead;
         while (reinterpret_cast<std::uintptr_t>(p) % 64 != 0)
            ++p;
         start[k] = p + offsets[k];
         if (k < 3)
            for (int i = 0; i < size; ++i)
               start[k][i] = std::ldexp(mantissa(random), exponent(random));
      }
      // Special values in the first operand (one NaN source only: which of
      // two NaNs an operation gives is the compiler's choice).
      const double specials[] = {-0.0,
                                 std::numeric_limits<double>::infinity(),
                                 std::numeric_limits<double>::quiet_NaN(),
                                 5e-324,
                                 -std::numeric_limits<double>::infinity(),
                                 0.0};
      for (int i = 0; i < size && i < 6; ++i)
         start[0][(i * 7) % size] = specials[i];
   }

   View view(int k) const { return View(start[k], size); }

   int size;
   std::vector<double> storage[4];
   double* start[4];
};

// Sizes 1 to three steps and one, and long ones.
std::vector<int> sizes() {
   std::vector<int> result;
   for (int n = 1; n <= 3 * Step + 1; ++n)
      result.push_back(n);
   for (int n : {510, 515, 2000})
      result.push_back(n);
   return result;
}

TEST(Operations, EveryOperationGivesTheBitsOfTheElementLoop) {
   const int alignments[][4] = {{0, 0, 0, 0}, {1, 2, 3, 5}, {7, 0, 5, 1}, {3, 3, 3, 3}};
   for (const int size : sizes()) {
      for (const auto& offsets : alignments) {
         Operands o(size, offsets, 1000u * size + offsets[1]);
         const View a = o.view(0), b = o.view(1), c = o.view(2);
         View destination = o.view(3);
         for (const double s : {2.5, -0.0}) {
            forEachOperation([&](const auto& row) {
               const auto expression = row.formula(a, b, c, s);
               const std::string what = std::string(row.name) + ", size " + std::to_string(size) +
                                        ", offsets " + std::to_string(offsets[0]) +
                                        std::to_string(offsets[1]) + std::to_string(offsets[2]) +
                                        std::to_string(offsets[3]) + ", s " + std::to_string(s);
               ASSERT_TRUE(destination.takesBlockedPath(expression)) << what;
               const std::vector<double> before = o.storage[3];
               destination.evaluateFor(expression);
               const std::ptrdiff_t first = o.start[3] - o.storage[3].data();
               for (std::ptrdiff_t j = 0; j < static_cast<std::ptrdiff_t>(before.size()); ++j) {
                  const bool inside = j >= first && j < first + size;
                  const auto i = static_cast<int>(j - first);
                  const double want = inside ? row.formula(a[i], b[i], c[i], s) : before[j];
                  ASSERT_TRUE(sameBits(o.storage[3][j], want))
                      << what << ", index " << i << (inside ? "" : " (outside the destination)")
                      << ": " << o.storage[3][j] << " against " << want;
               }
            });
         }
      }
   }
}

// The destination overlapping the first operand a few elements before or
// after it: the element loop's order, whatever the operation.
TEST(Operations, OverlappingTheDestinationGivesTheSequentialResult) {
   constexpr int margin = Step + 8;
   for (const int size : {1, 5, Step, 2 * Step + 3}) {
      for (const int offset : {-Step - 1, -3, -1, 0, 1, 3}) {
         std::mt19937_64 random(static_cast<unsigned>(size * 100 + offset + 50));
         std::uniform_real_distribution<double> value(0.5, 4.0);
         std::vector<double> initial(size + 2 * margin), q(size), r(size);
         for (double& v : initial)
            v = value(random);
         for (int i = 0; i < size; ++i) {
            q[i] = value(random);
            r[i] = value(random);
         }
         std::vector<double> buffer;
         View destination(nullptr, 0);
         const View vq(q.data(), size), vr(r.data(), size);
         buffer = initial;
         destination = View(buffer.data() + margin, size);
         const View shared(buffer.data() + margin + offset, size);
         forEachOperation([&](const auto& row) {
            buffer = initial;
            std::vector<double> expected = initial;
            for (int i = 0; i < size; ++i)
               expected[margin + i] = row.formula(expected[margin + offset + i], q[i], r[i], 1.5);
            destination.evaluateFor(row.formula(shared, vq, vr, 1.5));
            for (std::size_t i = 0; i < buffer.size(); ++i)
               ASSERT_TRUE(sameBits(buffer[i], expected[i]))
                   << row.name << ", size " << size << ", offset " << offset << ", index "
                   << static_cast<int>(i) - margin;
         });
      }
   }
}

// The scalar takes the value type of the expression, whatever number type
// it is written with, and the nodes are the generic ones.
TEST(Operations, ScalarsTakeTheValueTypeOfTheExpression) {
   std::vector<double> x{1.0, 2.0, 3.0}, out(3);
   const View vx(x.data(), 3);
   View destination(out.data(), 3);
   destination.evaluateFor(2 * vx - 1);
   EXPECT_EQ(out, (std::vector<double>{1.0, 3.0, 5.0}));
   destination.evaluateFor(1 / vx);
   EXPECT_EQ(out, (std::vector<double>{1.0, 0.5, 1.0 / 3.0}));
   static_assert(
       std::is_same_v<decltype(2 * vx),
                      ZKR::Containers::BinaryNode<ZKR::Containers::Times,
                                                  ZKR::Containers::Scalar<double>, View>>);
   static_assert(
       std::is_same_v<decltype(vx + 1.0), VectorAddition<View, ZKR::Containers::Scalar<double>>>);
   static_assert(
       std::is_same_v<decltype(-vx), ZKR::Containers::UnaryNode<ZKR::Containers::Negate, View>>);
}

// ------------------------------------------------ an operation of one's own ---

// The README's recipe, as it stands there: a functor and an operator. The
// evaluator knows nothing of it; it must run it in vectors, with the bits of
// its element loop, scalars and reductions included.
struct SquaredDifference {
   template <typename Left, typename Right>
   static auto apply(const Left& left, const Right& right) {
      return (left - right) * (left - right);
   }
};

template <typename Left, typename Right,
          typename = std::enable_if_t<ZKR::Containers::areOperands<Left, Right>>>
auto squaredDifference(const Left& left, const Right& right) {
   return ZKR::Containers::combine<SquaredDifference>(left, right);
}

TEST(Operations, AnOperationOfOnesOwnTakesTheBlockedPath) {
   for (const int size : {1, 3, Step - 1, Step + 5, 515}) {
      const int offsets[4] = {1, 0, 3, 2};
      Operands o(size, offsets, 77u + size);
      const View a = o.view(0), b = o.view(1);
      View destination = o.view(3);
      ASSERT_TRUE(destination.takesBlockedPath(squaredDifference(a, 1.0) + b));
      destination.evaluateFor(squaredDifference(a, 1.0) + b);
      double p[32] = {};
      for (int i = 0; i < size; ++i) {
         const double d = a[i] - 1.0;
         ASSERT_TRUE(sameBits(o.start[3][i], d * d + b[i])) << "size " << size << ", " << i;
         const double e = a[i] - b[i];
         p[i % 32] += e * e;
      }
      for (int h = 16; h >= 1; h /= 2)
         for (int j = 0; j < h; ++j)
            p[j] += p[j + h];
      EXPECT_TRUE(sameBits(sum(squaredDifference(a, b)), p[0])) << "size " << size;
   }
}

// The operations of other value types, whose blocks are vectors of other
// lanes: floats (eight or sixteen to a vector) and integers.
template <typename Value>
void checkOtherValueType() {
   using ValueView = ZKR::Containers::VectorView<Value, ZKR::Devices::Host, int>;
   for (int size = 1; size <= 3 * Step + 1; ++size) {
      std::vector<Value> a(size + 1), b(size + 1), out(size + 2, Value(99));
      for (int i = 0; i <= size; ++i) {
         a[i] = static_cast<Value>((i * 37) % 23 - 11);
         b[i] = static_cast<Value>((i * 11) % 7 + 1);
      }
      const ValueView va(a.data() + 1, size), vb(b.data() + 1, size);
      ValueView destination(out.data() + 1, size);
      destination.evaluateFor(Value(3) * va - vb * vb + abs(va) / vb - (-va));
      for (int i = 0; i < size; ++i) {
         const Value x = a[i + 1], y = b[i + 1];
         const Value want = Value(3) * x - y * y + static_cast<Value>(std::abs(x)) / y - (-x);
         ASSERT_EQ(out[i + 1], want) << "size " << size << ", element " << i;
      }
      ASSERT_EQ(out[0], Value(99));
      ASSERT_EQ(out[size + 1], Value(99));
   }
}

TEST(Operations, OtherValueTypesTakeTheBlockedPathWithTheSameResults) {
   checkOtherValueType<float>();
   checkOtherValueType<int>();
   checkOtherValueType<long long>();
}

} // namespace
