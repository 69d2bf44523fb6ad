#pragma once

#include <array>
#include <cstddef>
#include <utility>
#include <vector>

#include "library/Timer.h"
#include "programs/vecsum-bench/Kernels.h"
#include "programs/vecsum-bench/Report.h"

namespace vecsum {
namespace {

// The operands of all six sizes, the three timers and the one measurement
// protocol behind every cell of BenchmarkResults. `Timer` is ZKR::Timer in
// vecsum-bench; a tool may measure with another timer of the same interface
// (reset, start, stop, getCPUTime, getCPUCycles), such as one whose CPU time
// comes from another clock.
//
// The members are declared in the order in which they are created, so they
// are released in the reverse order: the standard vectors first (the 10-vector
// results of size 5000 before anything else), the library vectors last (`a`
// of size 10 at the very end).
template <typename Timer = ZKR::Timer>
class BasicBenchmark {
public:
   static constexpr int sizeCount = Layout::sizeCount;
   static constexpr const int (&sizes)[sizeCount] = Layout::sizes;
   static constexpr long defaultRepetitions = Layout::defaultRepetitions;

   BasicBenchmark() = default;
   BasicBenchmark(const BasicBenchmark&) = delete;
   BasicBenchmark& operator=(const BasicBenchmark&) = delete;

   // All 36 measurements in their order: "pure c", then "dynamic vectors",
   // then "overloaded ops."; within a style the 2-vector sum at the six sizes,
   // then the 10-vector sum.
   void run(BenchmarkResults& results, long repetitions = defaultRepetitions) {
      run(results, repetitions, [] { return true; });
   }

   // The same, but `goOn()` is asked before every measurement (never during
   // one): when it answers false the run stops there and returns false, the
   // cells not measured left as they were.
   template <typename GoOn>
   bool run(BenchmarkResults& results, long repetitions, GoOn goOn) {
      return measureSizes<PureC, TwoVectors>(results, repetitions, goOn) &&
             measureSizes<PureC, TenVectors>(results, repetitions, goOn) &&
             measureSizes<DynamicVectors, TwoVectors>(results, repetitions, goOn) &&
             measureSizes<DynamicVectors, TenVectors>(results, repetitions, goOn) &&
             measureSizes<OverloadedOps, TwoVectors>(results, repetitions, goOn) &&
             measureSizes<OverloadedOps, TenVectors>(results, repetitions, goOn);
   }

   // One measurement: reset and start the style's timer, run the kernel
   // `repetitions` times, stop, and store both readings in their cells.
   template <Style style, Sum sum>
   void measure(BenchmarkResults& results, int size, long repetitions) {
      Operands operands = operandsOf(size);
      Timer& timer = timers[style];
      timer.reset();
      timer.start();
      for (long repetition = 0; repetition < repetitions; ++repetition) {
         Kernel<style, sum>::run(operands);
         keepRepetition();
      }
      timer.stop();
      results.cycles[sum][style][size] = timer.getCPUCycles();
      results.cpuTime[sum][style][size] = static_cast<long double>(timer.getCPUTime());
   }

   // The timer of a style, as its last measurement left it.
   const Timer& timer(Style style) const { return timers[style]; }

   const Vector& result(int size) const { return results[size]; }
   const std::vector<double>& stdResult2(int size) const { return stdResults2[size]; }
   const std::vector<double>& stdResult10(int size) const { return stdResults10[size]; }
   const Vector& operand(int size, int which) const {
      const LibraryOperands& set = library[size];
      return which == 0 ? set.a : which == 1 ? set.b : set.c;
   }

private:
   template <Style style, Sum sum, typename GoOn>
   bool measureSizes(BenchmarkResults& results, long repetitions, GoOn& goOn) {
      for (int size = 0; size < sizeCount; ++size) {
         if (!goOn())
            return false;
         measure<style, sum>(results, size, repetitions);
      }
      return true;
   }

   // Emits no instruction, but tells the compiler that all memory may have
   // been read and changed: each repetition must store its whole sum, and the
   // next one must load its operands again. Nothing can be dropped, hoisted
   // out of the repetition loop or merged across repetitions.
   static void keepRepetition() { asm volatile("" : : : "memory"); }

   Operands operandsOf(int size) {
      LibraryOperands& set = library[size];
      StandardOperands& plain = standard[size];
      return Operands{set.a,
                      set.b,
                      set.c,
                      results[size],
                      View(results[size].getData(), results[size].getSize()),
                      plain.a,
                      plain.b,
                      plain.c,
                      stdResults2[size],
                      stdResults10[size]};
   }

   static void fill(Vector& vector, double value) {
      double* data = vector.getData();
      for (int i = 0; i < vector.getSize(); ++i)
         data[i] = value;
   }

   // a, b and c of one size: each is filled before the next is made.
   struct LibraryOperands {
      explicit LibraryOperands(int n)
          : a(n)
          , b((fill(a, 1.5), n))
          , c((fill(b, 3.0), n)) {
         fill(c, 25.0);
      }
      Vector a, b, c;
   };

   struct StandardOperands {
      explicit StandardOperands(int n)
          : a(n, 1.5)
          , b(n, 3.0)
          , c(n, 25.0) {}
      std::vector<double> a, b, c;
   };

   // One element per size, made in size order.
   template <typename T, std::size_t... index>
   static std::array<T, sizeCount> perSize(std::index_sequence<index...>) {
      return {{T(sizes[index])...}};
   }

   template <typename T>
   static std::array<T, sizeCount> perSize() {
      return perSize<T>(std::make_index_sequence<sizeCount>());
   }

   std::array<LibraryOperands, sizeCount> library = perSize<LibraryOperands>();
   // Never initialised: the kernels write every element before anything reads.
   std::array<Vector, sizeCount> results = perSize<Vector>();
   std::array<StandardOperands, sizeCount> standard = perSize<StandardOperands>();
   std::array<std::vector<double>, sizeCount> stdResults2 = perSize<std::vector<double>>();
   std::array<std::vector<double>, sizeCount> stdResults10 = perSize<std::vector<double>>();
   // One timer per style, indexed like the styles: "dynamic vectors",
   // "overloaded ops.", "pure c".
   Timer timers[3];
};

// vecsum-bench's benchmark: its three timers are ZKR::Timers.
using Benchmark = BasicBenchmark<>;

} // namespace
} // namespace vecsum
