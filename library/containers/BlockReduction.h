#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

#include "library/AlwaysInline.h"
#include "library/containers/BlockEvaluator.h"
#include "library/containers/Reduction.h"

namespace ZKR {
namespace Containers {

// The blocked sum of an expression over views of type View (a VectorView):
// the loop of sum() and dot(). It reads the expression through a
// BlockEvaluator (its blocks, its elements and, with AVX-512, its masked
// vectors) and keeps the partial sums of the documented order (see
// sumInOrder) in whole vectors of the evaluator's width. Aligned as for the
// BlockEvaluator: every view starts on a multiple of that many bytes.
template <typename View, typename Expression, std::size_t Aligned = 0>
class BlockReduction {
   using Value = typename View::ValueType;
   using Evaluator = BlockEvaluator<View, Expression, Aligned>;
   static constexpr int Width = Evaluator::Width;
   template <int Count>
   using Vector = typename Evaluator::template Vector<Count>;
   template <int Count>
   using Elements = typename Evaluator::template Elements<Count>;
   static constexpr bool masked = Evaluator::masked;
   using Mask = typename Evaluator::Mask;
   using Masked = typename Evaluator::Masked;

public:
   ZKR_ALWAYS_INLINE explicit BlockReduction(const Expression& expression)
       : operands(expression) {}

   // The addresses of all views, or'ed together (see
   // BlockEvaluator::addresses).
   __attribute__((always_inline)) std::size_t addresses() const { return operands.addresses(); }

   // The sum of elements 0 to n - 1 of the expression, n >= 1, in the order
   // of sumInOrder (see Reduction.h): the partials are Partials / Width
   // vectors, part k lane l holding partial k * Width + l, so that every
   // width adds each element into the same partial and combines the
   // partials in the same halving order, parts first, then the lanes of the
   // last vector, half after half.
   __attribute__((always_inline)) Value sum(std::size_t n) const {
      if (n < PartialCount)
         return shortSum<PartialCount>(n);
      if constexpr (shiftsToAlignment) {
         const std::size_t address = addresses();
         const std::size_t shift = address % Evaluator::VectorBytes / sizeof(Value);
         if (n >= shiftFrom && shift != 0 && address % sizeof(Value) == 0)
            return alignedSum(n, shift);
      }
      if constexpr (inHalves)
         return sumInHalves(n);
      if constexpr (fromFirstBlock) {
         Partials partials = load<PartialCount>(0);
         addBlocks(partials, PartialCount, n);
         foldParts<Partials::Parts / 2>(partials);
         return plusZero(foldLanes<Width>(partials.part[0]));
      } else {
         Partials partials{};
         addBlocks(partials, 0, n);
         foldParts<Partials::Parts / 2>(partials);
         return foldLanes<Width>(partials.part[0]);
      }
   }

private:
   // The aligned reduction of alignedSum.
   template <typename, typename, std::size_t>
   friend class BlockReduction;
   using Lanes = typename Vector<Width>::Type;

   template <int Count>
   __attribute__((always_inline)) Elements<Count> load(std::size_t i) const {
      return operands.template load<Count>(i);
   }
   __attribute__((always_inline)) Value element(std::size_t i) const { return operands.element(i); }
   __attribute__((always_inline)) typename Vector<Width>::Type loadMasked(std::size_t i,
                                                                          Mask mask) const {
      return operands.loadMasked(i, mask);
   }
   static Mask maskOf(std::size_t count) { return Evaluator::maskOf(count); }

   // The partial sums of a reduction.
   static constexpr int PartialCount = static_cast<int>(ReductionPartials<Value>);
   using Partials = Elements<PartialCount>;

   // The sum of n <= Count elements, Count a power of two, n > Count / 2
   // unless Count is one vector. The partials from n on stay +0, so each
   // step of the halving that adds only those to the others (h >= n)
   // leaves the others as they are (x + +0 is x for every partial x, see
   // firstLanes) and is left out, and so is the first step that folds the
   // last Count / 2 partials into the first Count / 2: those start as
   // elements 0 to Count / 2 - 1 themselves (see plusZero), and elements
   // Count / 2 to n - 1 are added into them, which is that step. At 10
   // elements with 16-byte vectors: 5 loads and 5 vector additions in place
   // of 5 additions from +0 and 7 folding 8 vectors.
   template <int Count>
   __attribute__((always_inline)) Value shortSum(std::size_t n) const {
      if constexpr (Count / 2 >= Width) {
         if (n <= static_cast<std::size_t>(Count / 2))
            return shortSum<Count / 2>(n);
         Elements<Count / 2> partials = load<Count / 2>(0);
         addTail<0>(partials, Count / 2, n - Count / 2);
         foldParts<Elements<Count / 2>::Parts / 2>(partials);
         return plusZero(foldLanes<Width>(partials.part[0]));
      } else {
         Elements<Count> partials{};
         addTail<0>(partials, 0, n);
         return foldLanes<Width>(partials.part[0]);
      }
   }

   // s + +0: s, but +0 for -0. The partials of the documented order start
   // at +0, so none is ever -0 (a sum is -0 only where both terms are), and
   // neither is the result. Partials that start as their first elements
   // instead differ from those only in being -0 where those are +0: x + -0
   // and x + +0 are both x for every other x, NaNs and infinities
   // included, so the difference goes no further than sums whose terms are
   // all -0, and reaches the result only as -0 where the documented sum is
   // +0. One addition of +0 to the result, once per sum, gives the
   // documented bits.
   __attribute__((always_inline)) static Value plusZero(Value s) { return s + Value(0); }

   // Whether the partials of a long sum start as its first block (see
   // plusZero) rather than +0 plus it, one addition fewer per partial: where
   // they take at most half the 16 vector registers, or with 16-byte vectors
   // the sum of one aligned view, whose loop adds straight from memory and
   // so needs no register beside the 16 vectors of partials (SSE2, 100
   // elements: 1.22 -> 1.04 times Eigen's time with g++, 1.08-1.18 -> 0.97-
   // 1.08 with clang++). Any other expression needs one more register
   // there, and clang++ then kept seven partials on the stack in the loop
   // of dot (1.35 times Eigen's time at 100 elements, against 1.13 from +0).
   // g++ keeps one partial on the stack there either way, and so takes
   // every sum from its first block: dot of 100 elements with plain x86-64
   // 0.80 TSC cycles per element against 0.84 from +0, the same at 510
   // (Zen 5, side by side in one process, three runs each). With clang++,
   // the sums left out here but those of one view take two passes of halves
   // (see inHalves), each of which starts from its half of the first block.
#if defined(__clang__)
   static constexpr bool fromFirstBlock =
       Partials::Parts <= 8 || (Aligned != 0 && std::is_same_v<Expression, View>);
#else
   static constexpr bool fromFirstBlock = true;
#endif

   // Whether a sum of one view that starts `shift` elements past a vector
   // boundary, 0 < shift < Width, takes aligned loads (see alignedSum), from
   // shiftFrom elements on. One element past a cache line on Zen 5, the
   // sum's time as a fraction of the width's limit kernel's (the unaligned
   // loop: 1.00-1.06, clang++ at 16 bytes 1.26-1.28): 510 and 515 elements
   // with 32-byte vectors 0.79-0.81 with clang++ (1.22-1.25 times Eigen's
   // time -> 0.97-1.01), 0.70-0.72 with g++; with 64-byte vectors 0.92
   // (clang++) and 0.65-0.67 (g++); with 16-byte 0.83-0.88; 2000 and 5000
   // elements 0.60-0.88. At 100 elements the rotation costs more than the
   // split loads save (1.00 -> 1.19 times the AVX2 kernel's time with g++,
   // 0.99 -> 1.06 with clang++), hence 128.
   static constexpr bool shiftsToAlignment =
       Aligned == 0 && Width > 1 && std::is_same_v<Expression, View>;
   static constexpr std::size_t shiftFrom = 4 * PartialCount;

   // The sum of a view that starts `shift` elements past a vector boundary,
   // in the documented order, with every load of the loop aligned rather
   // than every other one split across cache lines. The loop reads the view
   // as one that starts `shift` elements earlier, its first `shift`
   // elements +0: the partial of slot q (part q / Width, lane q % Width) is
   // then the documented partial (q - shift) mod P. The first vector is the
   // view's own first elements moved up by `shift` lanes (nothing before
   // the view is read), the others aligned loads; the partials are rotated
   // back by `shift` slots before the halving. The lanes below `shift` keep
   // the +0 of the documented start, so the result needs no plusZero: it
   // could be -0 only if every partial were.
   __attribute__((always_inline)) Value alignedSum(std::size_t n, std::size_t shift) const {
      using Shifted = BlockReduction<View, View, Evaluator::VectorBytes>;
      using Index = decltype(std::declval<View>().getSize());
      Value* const data = reinterpret_cast<Value*>(addresses());
      const Shifted shifted(View(data - shift, static_cast<Index>(n + shift)));
      Partials partials;
      partials.part[0] = movedUp<1>(load<Width>(0).part[0], shift);
      Evaluator::template eachPart<PartialCount>([&](std::size_t p) __attribute__((always_inline)) {
         if (p != 0)
            partials.part[p] = shifted.template load<Width>(p * Width).part[0];
      });
      shifted.addBlocks(partials, PartialCount, n + shift);
      rotated<1>(partials, shift);
      foldParts<Partials::Parts / 2>(partials);
      return foldLanes<Width>(partials.part[0]);
   }

   // `lanes` moved up by `shift` lanes, +0 in the lanes below, for Shift <=
   // shift < Width.
   template <int Shift>
   __attribute__((always_inline)) static Lanes movedUp(const Lanes& lanes, std::size_t shift) {
      if constexpr (Shift + 1 < Width) {
         if (shift != Shift)
            return movedUp<Shift + 1>(lanes, shift);
      }
      return movedUp<Shift>(lanes, std::make_index_sequence<Width>());
   }

   template <int Shift, std::size_t... Lane>
   __attribute__((always_inline)) static Lanes movedUp(const Lanes& lanes,
                                                       std::index_sequence<Lane...>) {
      return __builtin_shufflevector(Lanes{}, lanes,
                                     (Lane < Shift ? Lane : Width + Lane - Shift)...);
   }

   // Slot q of the partials to slot (q - shift) mod P, for Shift <= shift <
   // Width: part p takes the lanes from `shift` on of parts p and p + 1.
   template <int Shift>
   __attribute__((always_inline)) static void rotated(Partials& partials, std::size_t shift) {
      if constexpr (Shift + 1 < Width) {
         if (shift != Shift)
            return rotated<Shift + 1>(partials, shift);
      }
      const Partials from = partials;
      Evaluator::template eachPart<PartialCount>([&](std::size_t p) __attribute__((always_inline)) {
         partials.part[p] = lanesFrom<Shift>(from.part[p], from.part[(p + 1) % Partials::Parts],
                                             std::make_index_sequence<Width>());
      });
   }

   // Lanes First to First + sizeof...(Lane) - 1 of `low` and `high` side
   // by side, as one vector.
   template <std::size_t First, typename Part, std::size_t... Lane>
   __attribute__((always_inline)) static auto lanesFrom(const Part& low, const Part& high,
                                                        std::index_sequence<Lane...>) {
      return __builtin_shufflevector(low, high, (First + Lane)...);
   }

   // Whether a long sum takes the partials half at a time (see
   // sumInHalves): with clang++ at 16-byte vectors, for every expression but
   // one view. There the partials are 16 vectors and take every register of
   // SSE2, and a product needs one more for its left operand: clang++ kept
   // partials on the stack in dot's loop (3 loads and 2 stores a block).
   // Eight vectors a pass leave room. On Zen 5 at -O3 with plain x86-64,
   // dot's time as a multiple of Eigen's (vecsum-peers, old and new
   // alternately, three runs each): 510 and 515 elements 1.09 -> 0.98-
   // 1.03, 2000 1.07-1.08 -> 0.99; views one element off their cache lines
   // (--offset 1) 1.20-1.25 -> 0.95-1.05 at 510 to 2000, 1.30-1.37 -> 1.10
   // at 100; at 100 aligned 1.10 either way. Not with g++, whose loops in
   // halves took 1.15-1.8 times as long as its single loop (its single loop
   // keeps every partial in a register), nor for one view: its aligned loop
   // adds straight from memory, and a view off the boundary is realigned
   // from 128 elements on (see alignedSum).
#if defined(__clang__)
   static constexpr bool inHalves =
       !fromFirstBlock && Evaluator::VectorBytes == 16 && !std::is_same_v<Expression, View>;
#else
   static constexpr bool inHalves = false;
#endif
   using Half = Elements<PartialCount / 2>;
   // The vectors of the first half that wait in memory during the second
   // pass (see sumInHalves): its last half, the first Kept vectors staying
   // where the compiler puts them.
   using Parked = Elements<PartialCount / 4>;
   static constexpr int Kept = Half::Parts - Parked::Parts;

   // The sum of n >= PartialCount elements in the documented order: the
   // first half of the partials over the first halves of all the blocks in
   // one pass, then the second half over the second halves in another, each
   // partial taking the same elements in the same order as in one pass, and
   // the elements left in the half where they fall (fewer than half a
   // block). Each half starts as the first block's own elements (see
   // plusZero). During the second pass, the last four vectors of the first
   // half wait in memory, as a copy (Parked): the empty statements, which
   // may read and change it, keep the compiler from merging the two loops
   // back into one or holding all 16 vectors in registers across the
   // second; the other four stay where the compiler puts them, in
   // registers beside the eight of the loop. The loops add into variables
   // whose addresses nothing takes: into the copy itself (once it had been
   // handed to such a statement in an earlier sum, the compiler could no
   // longer tell it from the operands), clang++ stored all eight partials
   // and took one back from memory in every block of the first pass. dot
   // with plain x86-64 on Zen 5, as a multiple of Eigen's time: all eight
   // in memory, into the copy itself -> copied and from the first block
   // (vecsum-peers, old and new alternately, five runs each) 1.16 -> 1.09
   // at 100 elements, 1.03-1.04 -> 0.99-1.01 at 510 and 515, 1.03 -> 1.00
   // at 2000, 1.08 either way at 5000; -> four in memory (side by side in
   // one process) 0.96-0.98 -> 0.93 at 100 (two runs), 1.01 -> 0.92 at 40
   // (one), the same from 200 on; vecsum-peers at 100 1.10 -> 1.04.
   __attribute__((always_inline)) Value sumInHalves(std::size_t n) const {
      Half low = load<PartialCount / 2>(0);
      const std::size_t lowEnd = addHalves(low, PartialCount, n);
      // Whether the blocks end whole (pass one stops at the first half that
      // does not fit): the elements left are then the first half's last
      // terms, added before the second pass.
      const bool leftInLow = lowEnd <= n;
      if (leftInLow)
         addTail<0>(low, lowEnd, n - lowEnd);
      Parked parked;
      Evaluator::template eachPart<PartialCount / 4>([&](
          std::size_t p) __attribute__((always_inline)) { parked.part[p] = low.part[Kept + p]; });
      __asm__("" : "+m"(parked));
      Half high = load<PartialCount / 2>(PartialCount / 2);
      const std::size_t highEnd = addHalves(high, PartialCount + PartialCount / 2, n);
      __asm__("" : "+m"(parked));
      Evaluator::template eachPart<PartialCount / 4>([&](
          std::size_t p) __attribute__((always_inline)) { low.part[Kept + p] = parked.part[p]; });
      if (!leftInLow)
         addTail<0>(high, highEnd, n - highEnd);
      // The first step of the halving, p[j] + p[j + P/2], then the rest.
      Evaluator::template eachPart<PartialCount / 2>([&](std::size_t p) __attribute__((
          always_inline)) { low.part[p] = low.part[p] + high.part[p]; });
      foldParts<Half::Parts / 2>(low);
      return plusZero(foldLanes<Width>(low.part[0]));
   }

   // Half blocks from i on, one a block, into `sums`, while whole half
   // blocks last; the index where the next would start (i if none fits).
   __attribute__((always_inline)) std::size_t addHalves(Half& sums, std::size_t i,
                                                        std::size_t n) const {
      if (i + PartialCount / 2 > n)
         return i;
      return addEvery<PartialCount / 2, PartialCount>(sums, i, n - PartialCount / 2);
   }

   // Blocks of PartialCount elements from i on into the partials, while
   // they last, then the elements left (see addTail).
   __attribute__((always_inline)) void addBlocks(Partials& partials, std::size_t i,
                                                 std::size_t n) const {
      if (i + PartialCount <= n)
         i = addEvery<PartialCount, PartialCount>(partials, i, n - PartialCount);
      addTail<0>(partials, i, n - i);
   }

   // The loop of every long sum: blocks of Count elements from i on, one
   // every Stride elements, into `sums`, the first at i and the last at
   // `last` or before (i <= last); the index where the next would start.
   // One block an iteration, as written: with -mtune=znver3, clang++
   // unrolled the loop eight times (64 vectors of each operand an iteration
   // in dot), and dot of 5000 elements, from L2, took 1.21-1.38 times the
   // AVX2 kernel's time against 1.01-1.02 (four alternating runs each;
   // within 5% either way from 100 to 2000). Each vector of the block
   // loaded and added on its own, as the evaluator stores a sum of two
   // views vector after vector: from a whole block, clang++ took every
   // vector of the left operand first (eight loads of x in dot, then the
   // products from y), and dot at 5000 elements took 1.04-1.14 times
   // Eigen's time against 1.00-1.05 so, at 100 1.02-1.04 against 0.93-1.01
   // (vecsum-peers, Zen 5, clang++'s default, znver3 and O2 builds, old and
   // new alternately, medians of five runs each, with the other processors
   // idle and with one busy). g++ compiles both forms alike.
   template <int Count, int Stride, typename Sums>
   __attribute__((always_inline)) std::size_t addEvery(Sums& sums, std::size_t i,
                                                       std::size_t last) const {
#if defined(__clang__)
#pragma clang loop unroll(disable)
#endif
      do {
         Evaluator::template eachPart<Count>([&](std::size_t p) __attribute__((always_inline)) {
            sums.part[p] = sums.part[p] + load<Width>(i + p * Width).part[0];
         });
         i += Stride;
      } while (i <= last);
      return i;
   }

   // The last n % PartialCount elements, `left` of them from i on, into the
   // partials from the first on: whole vectors, then one vector of the
   // elements left, its other lanes +0 (see firstLanes).
   template <int Part, typename Sums>
   __attribute__((always_inline)) void addTail(Sums& partials, std::size_t i,
                                               std::size_t left) const {
      constexpr std::size_t from = static_cast<std::size_t>(Part) * Width;
      if (left >= from + Width) {
         partials.part[Part] = partials.part[Part] + load<Width>(i + from).part[0];
         if constexpr (Part + 1 < Sums::Parts)
            addTail<Part + 1>(partials, i, left);
      } else if (left > from) {
         if constexpr (masked) {
            const Mask mask = maskOf(left - from);
            partials.part[Part] =
                partials.part[Part] +
                Masked::select(mask, loadMasked(i + from, mask), additiveIdentity<Value>());
            return;
         }
         partials.part[Part] = partials.part[Part] + firstLanes<Width>(i + from, left - from);
      }
   }

   // Elements i to i + count - 1 in the first count lanes of Count, count <=
   // Count, +0 in the others: halves of the vector, each loaded whole or
   // split again, down to one element, so that the lanes never pass through
   // memory (g++ built them on the stack and read them back as one vector, a
   // masked load behind a test of the stack against the operands: 3.8 TSC
   // cycles per element at 10 elements with 32-byte vectors, 4.3 times
   // std::valarray's plain loop). +0 rather than -0 in the lanes outside:
   // a partial is never -0 (it starts at +0, and a sum is -0 only where both
   // terms are), and x + +0 is x for every other x, so the partials of those
   // lanes keep their value; a zero there is the one that loads of fewer
   // lanes leave in a register.
   template <int Count>
   __attribute__((always_inline)) typename Vector<Count>::Type firstLanes(std::size_t i,
                                                                          std::size_t count) const {
      using Half = typename Vector<Count / 2>::Type;
      if constexpr (Count == 2) {
         if (count == 2)
            return load<2>(i).part[0];
         return typename Vector<2>::Type{count == 1 ? element(i) : Value(0), Value(0)};
      } else if (count >= Count / 2) {
         const Half low = load<Count / 2>(i).part[0];
         return concatenate<Count / 2>(low,
                                       firstLanes<Count / 2>(i + Count / 2, count - Count / 2));
      } else {
         return concatenate<Count / 2>(firstLanes<Count / 2>(i, count), Half{});
      }
   }

   // One vector of 2 * Count lanes: `low`'s, then `high`'s.
   template <int Count>
   __attribute__((always_inline)) static typename Vector<2 * Count>::Type
   concatenate(const typename Vector<Count>::Type& low, const typename Vector<Count>::Type& high) {
      return lanesFrom<0>(low, high, std::make_index_sequence<2 * Count>());
   }

   // p[k] = p[k] + p[k + Half] for the first Half parts, then half as many.
   template <int Half, typename Sums>
   __attribute__((always_inline)) static void foldParts(Sums& partials) {
      if constexpr (Half >= 1) {
         Evaluator::eachPart(
             [&](std::size_t p) __attribute__((always_inline)) {
                partials.part[p] = partials.part[p] + partials.part[p + Half];
             },
             std::make_index_sequence<Half>());
         foldParts<Half / 2>(partials);
      }
   }

   // The lanes of one vector of Count lanes, combined in the same way: the
   // lower half plus the upper half, down to one lane. The halves are
   // shuffles of the register: copied out as bytes, g++ passed a 64-byte
   // vector through the stack (a store, two loads and a realigned frame in
   // every sum).
   template <int Count>
   __attribute__((always_inline)) static Value
   foldLanes(const typename Vector<Count>::Type& lanes) {
      if constexpr (Count == 2) {
         return lanes[0] + lanes[1];
      } else {
         constexpr auto half = std::make_index_sequence<Count / 2>();
         return foldLanes<Count / 2>(lanesFrom<0>(lanes, lanes, half) +
                                     lanesFrom<Count / 2>(lanes, lanes, half));
      }
   }

   Evaluator operands;
};

} // namespace Containers
} // namespace ZKR
