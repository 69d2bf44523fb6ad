// The measurement protocol with a few repetitions: what each kernel leaves in
// its result, which cell it fills, and what it allocates.
#include "programs/vecsum-bench/Benchmark.h"
#include "programs/vecsum-bench/OverloadedOps.h"
#include "tools/alloc-count/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {
// These are references, so reading them gives the counters as they stand at that moment. A test
// that needs a difference has to copy the value first, as `before` does.
const auto& allocations = AllocationCounter::allocations;
const auto& releases = AllocationCounter::releases;
} // namespace

namespace {

using vecsum::Benchmark;

// More than one repetition tells a block allocated per repetition from one allocated per
// measurement: nine blocks per repetition must show as 27, not 9.
constexpr long repetitions = 3;

// Copies the elements out so that they compare as a std::vector. The copy itself allocates, so it
// must stay outside the stretch in which allocations are counted.
std::vector<double> elements(const vecsum::Vector& vector) {
   return std::vector<double>(vector.getData(), vector.getData() + vector.getSize());
}

struct Counted {
   unsigned long long allocations, releases;
};

// Runs one measurement at every size; checks that it filled only its own
// cells and what it allocated and left behind.
template <vecsum::Style style, vecsum::Sum sum>
void checkMeasurement(Benchmark& benchmark, unsigned long long blocksPerRepetition) {
   for (int size = 0; size < Benchmark::sizeCount; ++size) {
      BenchmarkResults results;
      // -1 marks a cell as untouched. The checks below take a value of zero or more as written, so
      // the mark has to be negative: a CPU time of 0 is a legitimate reading of a short
      // measurement.
      for (auto* table : {&results.cycles, &results.cpuTime})
         for (auto& s : *table)
            for (auto& st : s)
               for (auto& cell : st)
                  cell = -1;
      // The snapshot is taken directly before the measurement and compared directly after it, so
      // that the vectors built by the later checks do not count. Equal allocations and releases
      // mean that the repetitions leave no blocks behind.
      const Counted before{allocations, releases};
      benchmark.measure<style, sum>(results, size, repetitions);
      EXPECT_EQ(allocations - before.allocations, blocksPerRepetition * repetitions);
      EXPECT_EQ(releases - before.releases, blocksPerRepetition * repetitions);

      for (int s = 0; s < 2; ++s)
         for (int st = 0; st < 3; ++st)
            for (int z = 0; z < 6; ++z) {
               // The enumerators of style and sum serve as table indexes here. Comparing with
               // `own` checks both directions at once: the one cell is filled and the other 35
               // still hold the mark.
               const bool own = s == sum && st == style && z == size;
               EXPECT_EQ(results.cycles[s][st][z] >= 0, own);
               EXPECT_EQ(results.cpuTime[s][st][z] >= 0, own);
            }
      EXPECT_GT(results.cycles[sum][style][size], 0) << "the counter moves";

      const int n = Benchmark::sizes[size];
      // The operands are filled with 1.5, 3.0 and 25.0. Two vectors give 1.5 + 3.0 = 4.5; ten take
      // the first three times, the second four times and the third three times: 4.5 + 12 + 75 =
      // 91.5. All these values are exact in binary, so plain equality will do.
      const double value = sum == vecsum::TwoVectors ? 4.5 : 91.5;
      const std::vector<double> expected(n, value);
      // The overloaded operators leave their sums in library vectors, one for each kind of sum,
      // while the two other styles share `result`.
      if (style == vecsum::OverloadedOps)
         EXPECT_EQ(sum == vecsum::TwoVectors ? benchmark.stdResult2(size)
                                             : benchmark.stdResult10(size),
                   expected);
      else
         EXPECT_EQ(elements(benchmark.result(size)), expected);
      // The operands must come out unchanged, since the later measurements on the same Benchmark
      // add them again.
      for (int which = 0; which < 3; ++which)
         EXPECT_EQ(elements(benchmark.operand(size, which)),
                   std::vector<double>(n, which == 0   ? 1.5
                                          : which == 1 ? 3.0
                                                       : 25.0));
   }
}

// One Benchmark serves all six calls on purpose. The calls that share `result` alternate between
// 4.5 and 91.5, so a kernel that wrote nothing would be caught by the stale sum of the call before
// it.
TEST(Kernels, ResultsCellsAndAllocationsOfEveryMeasurement) {
   Benchmark benchmark;
   checkMeasurement<vecsum::PureC, vecsum::TwoVectors>(benchmark, 0);
   checkMeasurement<vecsum::PureC, vecsum::TenVectors>(benchmark, 0);
   checkMeasurement<vecsum::DynamicVectors, vecsum::TwoVectors>(benchmark, 0);
   checkMeasurement<vecsum::DynamicVectors, vecsum::TenVectors>(benchmark, 0);
   // Each addition makes one new vector: one block for a + b, nine for the nine additions that
   // join ten operands.
   checkMeasurement<vecsum::OverloadedOps, vecsum::TwoVectors>(benchmark, 1);
   checkMeasurement<vecsum::OverloadedOps, vecsum::TenVectors>(benchmark, 9);
}

TEST(Kernels, ResultVectorsStartAsZerosAndLibraryOperandsAreFilled) {
   Benchmark benchmark;
   for (int size = 0; size < Benchmark::sizeCount; ++size) {
      const int n = Benchmark::sizes[size];
      EXPECT_EQ(benchmark.stdResult2(size), std::vector<double>(n, 0.0));
      EXPECT_EQ(benchmark.stdResult10(size), std::vector<double>(n, 0.0));
      EXPECT_EQ(benchmark.result(size).getSize(), n);
      EXPECT_EQ(elements(benchmark.operand(size, 2)), std::vector<double>(n, 25.0));
   }
}

TEST(Kernels, RunFillsEveryCellAndLeavesTheLastSums) {
   Benchmark benchmark;
   // Starting from zeros, a cell above zero can only come from a measurement.
   BenchmarkResults results{};
   benchmark.run(results, 2);
   for (int s = 0; s < 2; ++s)
      for (int st = 0; st < 3; ++st)
         for (int z = 0; z < 6; ++z)
            EXPECT_GT(results.cycles[s][st][z], 0);
   // The last measurement into `result` is the 10-vector "dynamic vectors" one.
   EXPECT_EQ(elements(benchmark.result(3)), std::vector<double>(515, 91.5));
}

// Operands whose sums depend on the order and grouping of the additions: the
// kernels must give the bits of the left-to-right scalar sums.
TEST(Kernels, AddInTheOrderABCCBBACBAFromTheLeft) {
   // 37 is odd and leaves a remainder when divided by 2, 4 or 8, so a loop that works on several
   // elements at once also has to get its leftover elements right.
   constexpr int n = 37;
   std::mt19937_64 random(11);
   std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
   std::uniform_int_distribution<int> exponent(-30, 30);
   vecsum::Vector a(n), b(n), c(n), result(n);
   std::vector<double> stdA(n), stdB(n), stdC(n), stdResult2(n), stdResult10(n);
   std::vector<double> expected2(n), expected10(n);
   for (int i = 0; i < n; ++i) {
      // Scaling by powers of two from 2^-30 to 2^30 gives neighbouring operands very different
      // magnitudes. Additions then round, and another order or grouping shows in the last bits.
      const double x = std::ldexp(mantissa(random), exponent(random));
      const double y = std::ldexp(mantissa(random), exponent(random));
      const double z = std::ldexp(mantissa(random), exponent(random));
      a.getData()[i] = stdA[i] = x;
      b.getData()[i] = stdB[i] = y;
      c.getData()[i] = stdC[i] = z;
      expected2[i] = x + y;
      expected10[i] = ((((((((x + y) + z) + z) + y) + y) + x) + z) + y) + x;
   }
   // The kernels write their results through `o` into the vectors declared above, which is why the
   // checks read those and not `o`.
   vecsum::Operands o{a,    b,    c,    result,     vecsum::View(result.getData(), n),
                      stdA, stdB, stdC, stdResult2, stdResult10};
   // Compares bit patterns instead of values, because == would take 0.0 and -0.0 for equal.
   const auto bits = [](const double* values) {
      return std::vector<std::uint64_t>(reinterpret_cast<const std::uint64_t*>(values),
                                        reinterpret_cast<const std::uint64_t*>(values) + n);
   };
   using namespace vecsum;
   Kernel<PureC, TwoVectors>::run(o);
   EXPECT_EQ(bits(result.getData()), bits(expected2.data())) << "pure c, 2 vectors";
   Kernel<PureC, TenVectors>::run(o);
   EXPECT_EQ(bits(result.getData()), bits(expected10.data())) << "pure c, 10 vectors";
   Kernel<DynamicVectors, TwoVectors>::run(o);
   EXPECT_EQ(bits(result.getData()), bits(expected2.data())) << "dynamic vectors, 2 vectors";
   Kernel<DynamicVectors, TenVectors>::run(o);
   EXPECT_EQ(bits(result.getData()), bits(expected10.data())) << "dynamic vectors, 10 vectors";
   Kernel<OverloadedOps, TwoVectors>::run(o);
   EXPECT_EQ(bits(stdResult2.data()), bits(expected2.data())) << "overloaded ops., 2 vectors";
   Kernel<OverloadedOps, TenVectors>::run(o);
   EXPECT_EQ(bits(stdResult10.data()), bits(expected10.data())) << "overloaded ops., 10 vectors";
}

// "dynamic vectors" evaluates into the destination view that the measurement
// made before it started, for both sums; it makes no view of `result` of its
// own inside the timed stretch.
TEST(Kernels, DynamicVectorsEvaluateIntoTheViewMadeBeforehand) {
   constexpr int n = 21;
   vecsum::Vector a(n), b(n), c(n), result(n);
   std::vector<double> stdA(n, 1.5), stdB(n, 3.0), stdC(n, 25.0), stdResult2(n), stdResult10(n);
   for (int i = 0; i < n; ++i) {
      a.getData()[i] = 1.5;
      b.getData()[i] = 3.0;
      c.getData()[i] = 25.0;
      // -1 is neither of the two sums, so any write to `result` would show at the end.
      result.getData()[i] = -1.0;
   }
   // The view points at this other vector and not at `result`. A kernel that made its own view of
   // `result` would leave these zeros in place and overwrite the -1 values.
   std::vector<double> elsewhere(n, 0.0);
   vecsum::Operands o{a,    b,    c,    result,     vecsum::View(elsewhere.data(), n),
                      stdA, stdB, stdC, stdResult2, stdResult10};
   using namespace vecsum;
   Kernel<DynamicVectors, TwoVectors>::run(o);
   EXPECT_EQ(elsewhere, std::vector<double>(n, 4.5));
   Kernel<DynamicVectors, TenVectors>::run(o);
   EXPECT_EQ(elsewhere, std::vector<double>(n, 91.5));
   EXPECT_EQ(elements(result), std::vector<double>(n, -1.0)) << "result itself is not written";
}

// Each style's timer is reset before each measurement: a short measurement
// after a long one reads only its own interval.
TEST(Kernels, EachReadingCoversOneMeasurementOnly) {
   Benchmark benchmark;
   BenchmarkResults results{};
   benchmark.measure<vecsum::PureC, vecsum::TwoVectors>(results, 5, 200000);
   benchmark.measure<vecsum::PureC, vecsum::TenVectors>(results, 0, 1);
   // The first measurement adds 5000 elements 200000 times, the second only ten vectors of 10
   // elements once. A timer that kept running or accumulated would read at least as much the
   // second time, so half is a generous limit.
   EXPECT_LT(results.cycles[1][vecsum::PureC][0], results.cycles[0][vecsum::PureC][5] / 2);
   EXPECT_LE(results.cpuTime[1][vecsum::PureC][0], results.cpuTime[0][vecsum::PureC][5]);
}

TEST(OverloadedOps, EachAdditionAllocatesOneNewVector) {
   const std::vector<double> empty;
   unsigned long long before = allocations;
   EXPECT_TRUE((empty + empty).empty());
   EXPECT_EQ(allocations, before);

   const std::vector<double> left{1.0, 1e16, 3.0}, right{2.0, -1e16, 0.5};
   before = allocations;
   // The returned temporary becomes `sum` without a copy, so the one block counted is the result's
   // own.
   const std::vector<double> sum = left + right;
   EXPECT_EQ(allocations - before, 1u);
   EXPECT_EQ(sum, (std::vector<double>{3.0, 0.0, 3.5}));
   EXPECT_EQ(left, (std::vector<double>{1.0, 1e16, 3.0}));
   EXPECT_EQ(right, (std::vector<double>{2.0, -1e16, 0.5}));
   // Grouped from the left: (1 + 1e16) - 1e16 is 0, not 1.
   const std::vector<double> one{1.0}, big{1e16}, minusBig{-1e16};
   // Above 2^53 neighbouring doubles are 2 apart, so 1 + 1e16 rounds back to 1e16 and the 1 is
   // lost.
   EXPECT_EQ((one + big + minusBig)[0], 0.0);
}

} // namespace

TEST(Benchmark, AStopIsAskedBeforeEveryMeasurement) {
   Benchmark benchmark;
   BenchmarkResults results{};
   for (int sum = 0; sum < vecsum::Layout::sumCount; ++sum)
      for (int style = 0; style < vecsum::Layout::styleCount; ++style)
         for (int size = 0; size < vecsum::Layout::sizeCount; ++size)
            results.cycles[sum][style][size] = -1;
   int asked = 0;
   // Seven measurements, then a stop: "pure c" of 2 vectors at the six
   // sizes and of 10 vectors at size 10, nothing else.
   EXPECT_FALSE(benchmark.run(results, 2, [&] { return ++asked <= 7; }));
   // Seven answers of yes and the one no that ends the run: the question comes before a
   // measurement, so the refused eighth is asked about but not taken.
   EXPECT_EQ(asked, 8);
   for (int sum = 0; sum < vecsum::Layout::sumCount; ++sum)
      for (int style = 0; style < vecsum::Layout::styleCount; ++style)
         for (int size = 0; size < vecsum::Layout::sizeCount; ++size) {
            const bool measured =
                style == vecsum::PureC &&
                (sum == vecsum::TwoVectors || (sum == vecsum::TenVectors && size == 0));
            EXPECT_EQ(results.cycles[sum][style][size] != -1, measured)
                << sum << ' ' << style << ' ' << size;
         }

   asked = 0;
   EXPECT_TRUE(benchmark.run(results, 2, [&] { return ++asked > 0; }));
   // 2 sums times 3 styles times 6 sizes: one question per measurement and none after the last.
   EXPECT_EQ(asked, 36);
}
