// The measurement protocol with a few repetitions: what each kernel leaves in
// its result, which cell it fills, and what it allocates.
#include "programs/vecsum-bench/Benchmark.h"
#include "programs/vecsum-bench/OverloadedOps.h"
#include "tools/alloc-count/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// References, not copies: each use reads the counter as it stands at that moment.
const auto& allocations = AllocationCounter::allocations;
const auto& releases = AllocationCounter::releases;
} // namespace

namespace {

using vecsum::Benchmark;

// Greater than one, so that a block allocated once per measurement is told apart from one
// allocated in each repetition.
constexpr long repetitions = 3;

// The copy allocates, so it must stay outside the stretch between reading the counters and
// comparing them.
std::vector<double> elements(const vecsum::Vector& vector) {
   return std::vector<double>(vector.getData(), vector.getData() + vector.getSize());
}

// Plain values, so a snapshot stays fixed while the counters go on.
struct Counted {
   unsigned long long allocations, releases;
};

// Runs one measurement at every size; checks that it filled only its own
// cells and what it allocated and left behind.
template <vecsum::Style style, vecsum::Sum sum>
void checkMeasurement(Benchmark& benchmark, unsigned long long blocksPerRepetition) {
   for (int size = 0; size < Benchmark::sizeCount; ++size) {
      // The cells start at -1, which no measurement should leave, so a cell that is still negative
      // was not written.
      BenchmarkResults results;
      for (auto* table : {&results.cycles, &results.cpuTime})
         for (auto& s : *table)
            for (auto& st : s)
               for (auto& cell : st)
                  cell = -1;
      // Taken right before the measurement, so that setting up the tables is not counted.
      const Counted before{allocations, releases};
      benchmark.measure<style, sum>(results, size, repetitions);
      EXPECT_EQ(allocations - before.allocations, blocksPerRepetition * repetitions);
      // As many releases as allocations: the measurement ends with no more blocks held than before
      // it.
      EXPECT_EQ(releases - before.releases, blocksPerRepetition * repetitions);

      for (int s = 0; s < 2; ++s)
         for (int st = 0; st < 3; ++st)
            for (int z = 0; z < 6; ++z) {
               // The enumerators of sum and style serve directly as indices into the tables.
               const bool own = s == sum && st == style && z == size;
               EXPECT_EQ(results.cycles[s][st][z] >= 0, own);
               EXPECT_EQ(results.cpuTime[s][st][z] >= 0, own);
            }
      EXPECT_GT(results.cycles[sum][style][size], 0) << "the counter moves";

      const int n = Benchmark::sizes[size];
      // Two vectors give 1.5 + 3.0 = 4.5. For ten, three times 1.5, four times 3.0 and three times
      // 25.0 make 91.5. These values and their sums are exact in binary, so the comparison needs
      // no tolerance.
      const double value = sum == vecsum::TwoVectors ? 4.5 : 91.5;
      const std::vector<double> expected(n, value);
      // This style leaves its sums in separate standard vectors for 2 and for 10 operands; the
      // other two styles share one result per size, which each measurement overwrites.
      if (style == vecsum::OverloadedOps)
         EXPECT_EQ(sum == vecsum::TwoVectors ? benchmark.stdResult2(size)
                                             : benchmark.stdResult10(size),
                   expected);
      else
         EXPECT_EQ(elements(benchmark.result(size)), expected);
      // The operands must come out unchanged, since later measurements add the same ones again.
      for (int which = 0; which < 3; ++which)
         EXPECT_EQ(elements(benchmark.operand(size, which)),
                   std::vector<double>(n, which == 0   ? 1.5
                                          : which == 1 ? 3.0
                                                       : 25.0));
   }
}

// The last argument is the number of blocks per repetition. Overloaded addition makes one new
// vector for each plus sign: one for two operands, nine for ten. With 3 repetitions the latter
// gives 27 allocations. The other styles write into existing memory and allocate nothing.
TEST(Kernels, ResultsCellsAndAllocationsOfEveryMeasurement) {
   Benchmark benchmark;
   checkMeasurement<vecsum::PureC, vecsum::TwoVectors>(benchmark, 0);
   checkMeasurement<vecsum::PureC, vecsum::TenVectors>(benchmark, 0);
   checkMeasurement<vecsum::DynamicVectors, vecsum::TwoVectors>(benchmark, 0);
   checkMeasurement<vecsum::DynamicVectors, vecsum::TenVectors>(benchmark, 0);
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
   // All cells start at zero, so a count above zero shows that the run filled the cell.
   BenchmarkResults results{};
   benchmark.run(results, 2);
   for (int s = 0; s < 2; ++s)
      for (int st = 0; st < 3; ++st)
         for (int z = 0; z < 6; ++z)
            EXPECT_GT(results.cycles[s][st][z], 0);
   // The last measurement into `result` is the 10-vector "dynamic vectors" one.
   EXPECT_EQ(elements(benchmark.result(3)), std::vector<double>(515, 91.5));
}

TEST(OverloadedOps, EachAdditionAllocatesOneNewVector) {
   // An empty sum needs no storage, so the counter must not move.
   const std::vector<double> empty;
   unsigned long long before = allocations;
   EXPECT_TRUE((empty + empty).empty());
   EXPECT_EQ(allocations, before);

   const std::vector<double> left{1.0, 1e16, 3.0}, right{2.0, -1e16, 0.5};
   before = allocations;
   // Exactly one block: the result becomes sum without a second copy, and the operands are left as
   // they were.
   const std::vector<double> sum = left + right;
   EXPECT_EQ(allocations - before, 1u);
   EXPECT_EQ(sum, (std::vector<double>{3.0, 0.0, 3.5}));
   EXPECT_EQ(left, (std::vector<double>{1.0, 1e16, 3.0}));
   EXPECT_EQ(right, (std::vector<double>{2.0, -1e16, 0.5}));
   // Grouped from the left: (1 + 1e16) - 1e16 is 0, not 1.
   const std::vector<double> one{1.0}, big{1e16}, minusBig{-1e16};
   // Neighbouring doubles near 1e16 are 2 apart, so 1 + 1e16 rounds back to 1e16 and the 1 is
   // lost. Adding the two big values first would keep it.
   EXPECT_EQ((one + big + minusBig)[0], 0.0);
}

} // namespace
