#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

#include "library/containers/ExpressionNode.h"

#if defined(__AVX512F__)
#include <immintrin.h>
#endif

namespace ZKR {
namespace Containers {

// The width of the vectors of the blocked evaluation, in bytes: that of the
// widest vector registers the compiler targets (64 with AVX-512, 32 with AVX,
// 16 otherwise: SSE2 on x86-64, NEON, ...), or ZKR_VECTOR_BYTES where the user
// defines it (16, 32 or 64), for instance 32 on a processor that lowers its
// clock for 512-bit instructions. A width beyond the target's registers is
// split by the compiler and gains nothing.
#if defined(ZKR_VECTOR_BYTES)
constexpr int BlockVectorBytes = ZKR_VECTOR_BYTES;
#elif defined(__AVX512F__)
constexpr int BlockVectorBytes = 64;
#elif defined(__AVX__)
constexpr int BlockVectorBytes = 32;
#else
constexpr int BlockVectorBytes = 16;
#endif
static_assert(BlockVectorBytes == 16 || BlockVectorBytes == 32 || BlockVectorBytes == 64,
              "ZKR_VECTOR_BYTES must be 16, 32 or 64");

// Where operands that are all vector-aligned take a loop of their own, with
// aligned loads and stores: x86-64 without AVX, whose SSE instructions take
// an operand from memory only if it is aligned. Otherwise every unaligned
// load is an instruction of its own and needs a register: a sum of 2 vectors
// ran 1.1 times as long as Eigen's at 100 elements, and the 16 vectors of
// partials of a reduction no longer fit the 16 registers with it (one went
// to the stack; 85-88% of a kernel of 8 at 515 elements). 0 elsewhere.
#if defined(__SSE2__) && !defined(__AVX__)
constexpr std::size_t BlockAlignedLoads = BlockVectorBytes == 16 ? 16 : 0;
#else
constexpr std::size_t BlockAlignedLoads = 0;
#endif

// The blocked evaluation of an expression over views of type View (a
// VectorView): the one hot loop of the expression templates.
//
// A BlockEvaluator mirrors the expression tree with nothing but the operand
// pointers: a leaf keeps the element pointer of its view, a node the
// evaluators of its two operands (read through getLeft() and getRight()) and
// its Operation (see IsExpressionNode). It is made once, before the loop, so
// the pointers are read once and live in registers; the expression itself is
// never copied. load() gives a block of consecutive elements of the
// expression as vectors of the compilers' generic vector extension
// (vector_size), each node's operation applied to the blocks of its operands,
// left before right, exactly as the node's operator[] applies it element by
// element: for an addition, the vector additions are the same IEEE additions,
// lane by lane.
//
// The code does not depend on the auto-vectoriser: every block is written as
// vector operations, loads and stores are unaligned memcpy's of whole vectors,
// so g++ and clang++ both emit the same loads, operations and stores, and
// neither adds tests of its own for overlapping pointers (the caller has made
// the one test that matters, see VectorView::evaluateFor).
//
// Aligned, when not 0, is what the caller has checked: every view of the
// expression (and the destination) starts on a multiple of that many bytes,
// so that the loads and stores of whole vectors may be aligned ones (see
// alignedTo).
//
// Only for GCC-compatible compilers; VectorView falls back to an element loop
// elsewhere.
template <typename View, typename Expression, std::size_t Aligned = 0>
class BlockEvaluator {
   using Value = typename View::ValueType;

public:
   // Bytes of one vector: one register of the target (see BlockVectorBytes).
   static constexpr int VectorBytes = BlockVectorBytes;
   // Elements per vector.
   static constexpr int Width = VectorBytes / sizeof(Value);
   // Elements per step of the main loop: four vectors.
   static constexpr int Step = 4 * Width;
   static constexpr int StepBytes = Step * sizeof(Value);

   // Count consecutive elements of type Value as one vector; a plain value
   // for one element.
   template <int Count>
   struct Vector {
      typedef Value Type __attribute__((vector_size(Count * sizeof(Value))));
   };

   // Count consecutive elements as Count / Width vectors of Width elements
   // (one vector of Count elements if that is no more than Width). Every
   // operation on a block is written part after part, so the code of a block
   // of four vectors interleaves four independent chains of additions: the
   // order in which they can run, so the core keeps both of its adders busy
   // without looking far ahead. (One chain after the other, 10-term sums
   // built with clang++ ran 5% slower from L1 on Zen 3; g++ lays the chains
   // out one after the other all the same. Vectors wider than the target's
   // registers instead would be split by the compiler, through the stack.)
   template <int Count>
   struct Block {
      static constexpr int Parts = Count > Width ? Count / Width : 1;
      static constexpr int PartSize = Count > Width ? Width : Count;
      using Part = std::conditional_t<PartSize == 1, Value, typename Vector<PartSize>::Type>;
      static constexpr std::size_t PartBytes = PartSize * sizeof(Value);
      Part part[Parts];
   };
   // One block type for the evaluators of all nodes and leaves.
   template <int Count>
   using Elements = typename BlockEvaluator<View, View>::template Block<Count>;

   // Every function that the loop reaches is always inlined, and so are the
   // lambdas that handle the parts of a block: g++ left those out of line in a
   // large translation unit, each call took the evaluator's address, and the
   // compiler then kept all the operand pointers in memory, reloaded them in
   // every step of the loop and no longer saw which operands are the same
   // view. The constructors are left to the compiler on purpose: they are
   // small and inlined all the same, but forced in early they made g++ keep
   // the caller's expression of more than eight views partly in memory
   // (stores, a realigned frame and a reload in every call).
   ZKR_ALWAYS_INLINE explicit BlockEvaluator(const Expression& expression)
       : operands(expression) {}

   // Elements i to i + Count - 1 of the expression.
   template <int Count>
   __attribute__((always_inline)) Elements<Count> load(std::size_t i) const {
      return operands.template load<Count>(i);
   }

   // The number of views in the expression: the streams of elements it reads
   // (a scalar is read once, before the loop).
   static constexpr int views() { return Operands<Expression>::views; }

   // Element i of the expression.
   __attribute__((always_inline)) Value element(std::size_t i) const { return operands.element(i); }

   // One vector of elements from i on, those under the mask (see putMasked).
   __attribute__((always_inline)) typename Vector<Width>::Type loadMasked(std::size_t i,
                                                                          unsigned mask) const {
      return operands.loadMasked(i, mask);
   }

   // Whether a view of the expression starts at p.
   __attribute__((always_inline)) bool operandsInclude(const Value* p) const {
      return operands.reads(p);
   }

   // The addresses of all views, or'ed together: their common alignment is
   // that of the result (see Aligned).
   __attribute__((always_inline)) std::size_t addresses() const { return operands.address(); }

   // How many views start `residue` bytes after a vector boundary.
   __attribute__((always_inline)) int viewsAt(std::size_t residue) const {
      return operands.at(residue);
   }

   // Whether every view of `expression` has at least n elements.
   static bool covers(const Expression& expression, std::size_t n) {
      return Operands<Expression>::covers(expression, n);
   }

   // Stores elements 0 to n - 1 of the expression into `out`, n >= 1, block by
   // block in increasing order (in a long destination, first the elements
   // before its first vector-aligned one); each block (at most Step
   // elements) is read in full before it is stored. The result is that of
   // the element-by-element loop whenever no operand starts 1 to
   // StepBytes - 1 bytes before `out`. MayReadOut false: the caller has
   // checked that no operand starts at `out` either (see testsOnce).
   template <bool MayReadOut = true>
   __attribute__((always_inline)) void evaluate(Value* out, std::size_t n) const {
      std::size_t i = 0;
      // Short sums skip the loop altogether and go straight to the remainder;
      // a sum of one to two steps takes one step straight-line first, with
      // neither the loop's control nor the test of alignment (at 16-byte
      // vectors, 10 elements are one step and two: clang++ ran them 1.36
      // times as long as the same blocks written out, now 1.1 times). The
      // loop is laid out as the likely case: otherwise clang++ moved the
      // sums shorter than a step onto a path with one more taken jump, 25%
      // slower at 10 elements with 32-byte vectors.
      if (atLeastOneStep(n)) {
         if (!oneStepApart || __builtin_expect(n >= 2 * Step, 1)) {
            // A destination that is not vector-aligned (but element-aligned):
            // its first elements on their own, so that every store of the
            // loop is aligned rather than every other one split across cache
            // lines. An aligned destination pays one test. Only where that
            // leaves more of the streams aligned (the stores and each view's
            // loads) than before: operands on vector boundaries and a
            // destination off them would otherwise trade one split store for
            // a split load of every operand (the 2-vector sum at 510 elements
            // of vecsum-bench's buffers: 0.30 TSC cycles per element against
            // 0.22 unpeeled, with either compiler on Zen 5). In a sum of more
            // than two views, the loop is bound by its additions rather than
            // its stores, and the elements taken on their own cost as many
            // additions as whole vectors: there it pays only in longer sums
            // (10 views, one element off: 7-8% slower at 100 elements, 3-6%
            // faster at 2000 and 5000, with either compiler on Zen 3).
            const std::size_t offset = reinterpret_cast<std::size_t>(out) % VectorBytes;
            constexpr std::size_t alignFrom = views() > 2 ? 16 * Step : 2 * Step;
            if (__builtin_expect(offset != 0, 0) && offset % sizeof(Value) == 0 && n >= alignFrom &&
                1 + viewsAt(offset) > viewsAt(0)) {
               i = (VectorBytes - offset) / sizeof(Value);
               rest<Width / 2>(out, 0, i);
            }
            const std::size_t last = n - Step;
            do {
               put<Step>(out, i);
               i += Step;
            } while (i <= last);
         } else {
            put<Step>(out, 0);
            i = Step;
         }
      }
      // The n % Step elements left: straight-line code, one test for each bit
      // of the count, blocks of half a step, a quarter, ..., one element;
      // with AVX-512 and clang++, the whole vectors so and then one masked
      // vector (see masksRemainder).
      // Not where the destination is an operand (y = a * x + y): the next
      // evaluation's load of the last elements then waits for the masked
      // store to retire, which a load cannot take its data from (axpy of 10
      // elements on Zen 5: 17-19 TSC cycles a call against 11 in blocks,
      // with either compiler). Where the caller has already ruled that out
      // with its test of overlap, nothing is tested here (see
      // testsOnce).
      //
      // Tried with AVX-512 and not kept, each against this code side by side
      // in one process on Zen 5, the 2-vector sum and the product with both
      // compilers: with clang++, the elements after the loop in blocks of
      // halves (kept with g++); the masked vector only for sums shorter than
      // a step (2-4% faster at 100 elements, up to 25% slower at 10 and 20 in
      // all but one cell, where the compilers then lay the short path out
      // anew); sums shorter than a step sent to the remainder before the
      // other tests (g++ 2-16% faster at 10 and 20, clang++ 1-7% slower at
      // 10); steps of two vectors (4-15% faster at 10, 1-20% slower from 40
      // on) or of one (8-34% slower); 32-byte vectors (ZKR_VECTOR_BYTES) in
      // the same build, 1.4-1.6 times as long from 40 elements on; and, with
      // AVX2 as well, the loop's views and destination as pointers advanced
      // by a step, as g++ compiles the limit kernel's loop (g++ 3-13% slower
      // at 100 to 515 elements, clang++ up to 6%).
      if constexpr (masksRemainder()) {
         rest<Step / 2, Width>(out, i, n - i);
         const std::size_t last = (n - i) % Width;
         if (last != 0) {
            if (MayReadOut && __builtin_expect(operands.reads(out), 0))
               rest<Width / 2>(out, n - last, last);
            else
               putMasked(out, n - last, last);
         }
      } else {
         rest<Step / 2>(out, i, n - i);
      }
   }

   // The same, one element after the other, for a destination that overlaps
   // an operand. Rare, so kept small: the empty statement on the index keeps
   // the compiler from vectorising this loop behind overlap tests of its own.
   // Inline all the same: an expression or evaluator passed to a function out
   // of line would have to be built in memory before every test.
   __attribute__((always_inline)) void evaluateInOrder(Value* out, std::size_t n) const {
      for (std::size_t i = 0; i < n; ++i) {
         out[i] = element(i);
         __asm__("" : "+r"(i));
      }
   }

   // Whether no operand starts 1 to `reach` bytes before the destination,
   // given base = reach - destination address: one addition and one
   // comparison per operand. An operand d bytes before the destination gives
   // data + base = reach - d, below reach exactly for 1 <= d <= reach; the
   // same storage, storage after the destination and storage far before it
   // (the sum wraps around) all give reach or more. Each test is expected to
   // pass, and the code is laid out for the blocked loop. (One comparison of
   // the least of those sums, a conditional move per operand, made g++'s
   // 2-vector sum of 10 elements with AVX-512 slower: 1.10-1.70 times the
   // AVX-512 kernel's time against 1.03-1.31, three runs each.)
   __attribute__((always_inline)) bool operandsClear(std::size_t base, std::size_t reach) const {
      return operands.clear(base, reach);
   }

   // One vector of elements, and its masked loads and stores below: public
   // for the reductions too (see BlockReduction).
   using Lanes = typename Vector<Width>::Type;

   // Whether masked loads and stores serve the last elements (of an
   // assignment, see masksRemainder; of a reduction, see BlockReduction):
   // AVX-512 at its full width, for doubles and floats. (Not for integers: a
   // division would divide by the zeros of the lanes outside.) One vector in
   // place of one block per bit of the count: clang++'s 2-vector sums of 10
   // elements ran 1.3 times as long as a kernel whose tail is one masked
   // vector; side by side on Zen 5, the masked tail took 0.80-0.90 times as
   // long with both compilers. Only for expressions of one or two views:
   // g++'s 10-vector sum of 10 elements took 1.14-1.16 times as long with it
   // (clang++'s the same).
#if defined(__AVX512F__)
   static constexpr bool masked = VectorBytes == 64 && std::is_floating_point_v<Value> &&
                                  (sizeof(Value) == 8 || sizeof(Value) == 4);
   using Mask = unsigned;
   static Mask maskOf(std::size_t count) {
      return (Mask(1) << count) - 1;
   }

   // The masked loads and stores of one vector of Value, and the choice of
   // lanes under a mask.
   struct Masked {
      template <typename Native>
      __attribute__((always_inline)) static Lanes lanesOf(const Native& native) {
         Lanes lanes;
         __builtin_memcpy(&lanes, &native, sizeof lanes);
         return lanes;
      }
      __attribute__((always_inline)) static Lanes load(const Value* p, Mask mask) {
         if constexpr (sizeof(Value) == 8)
            return lanesOf(_mm512_maskz_loadu_pd(static_cast<__mmask8>(mask), p));
         else
            return lanesOf(_mm512_maskz_loadu_ps(static_cast<__mmask16>(mask), p));
      }
      __attribute__((always_inline)) static void store(Value* p, Mask mask, const Lanes& lanes) {
         if constexpr (sizeof(Value) == 8) {
            __m512d v;
            __builtin_memcpy(&v, &lanes, sizeof v);
            _mm512_mask_storeu_pd(p, static_cast<__mmask8>(mask), v);
         } else {
            __m512 v;
            __builtin_memcpy(&v, &lanes, sizeof v);
            _mm512_mask_storeu_ps(p, static_cast<__mmask16>(mask), v);
         }
      }
      // The lanes of `lanes` under the mask, `other` in the others.
      __attribute__((always_inline)) static Lanes select(Mask mask, const Lanes& lanes,
                                                         Value other) {
         if constexpr (sizeof(Value) == 8) {
            __m512d v;
            __builtin_memcpy(&v, &lanes, sizeof v);
            return lanesOf(
                _mm512_mask_mov_pd(_mm512_set1_pd(other), static_cast<__mmask8>(mask), v));
         } else {
            __m512 v;
            __builtin_memcpy(&v, &lanes, sizeof v);
            return lanesOf(
                _mm512_mask_mov_ps(_mm512_set1_ps(other), static_cast<__mmask16>(mask), v));
         }
      }
   };
#else
   static constexpr bool masked = false;
   using Mask = unsigned;
   static Mask maskOf(std::size_t count) {
      return (Mask(1) << count) - 1;
   }
   struct Masked {
      static Lanes load(const Value*, Mask);
      static void store(Value*, Mask, const Lanes&);
      static Lanes select(Mask, const Lanes&, Value);
   };
#endif

public:
   // n >= Step, expected where the caller tests once (see testsOnce): g++ then
   // lays the loop out as the path that falls through, and sums of less
   // than a step jump straight into the remainder. Without the expectation
   // it put the remainder after the checks and the loop after it, one more
   // taken jump at 100 elements (2-vector sum: 1.06 times the AVX-512
   // kernel's time against 1.01-1.02). Elsewhere the test as it was.
   __attribute__((always_inline)) static bool atLeastOneStep(std::size_t n) {
      if constexpr (testsOnce())
         return __builtin_expect(n >= Step, 1);
      else
         return n >= Step;
   }

   // Whether sums of one to two steps take their first step apart from the
   // loop (see evaluate): not with 32-byte vectors and g++, where those are
   // 16 to 31 doubles and the one more test costs every other call. Without
   // it, g++'s 2-vector sum and product of 100 elements took 0.99-1.00
   // times std::valarray's time against 1.08 (vecsum-peers, Zen 5, -mavx2,
   // three alternating runs each), and vecsum-bench's 2-vector sum (in
   // vecsum-styles) 0.26 TSC cycles per element at 100 against 0.28-0.34
   // and 0.42-0.46 at 10 against 1.03-1.07. clang++ keeps it: its 2-vector
   // sum of 100 elements there took 0.270-0.284 TSC cycles per element
   // without it, 0.256-0.271 with it. With 16-byte vectors it serves 10 elements (see
   // above); with 64-byte ones clang++'s 2-vector sum of 10 elements took
   // 1.07-1.08 times the best other library's time without it against
   // 0.94, though it never runs there (a matter of the code's layout).
#if defined(__clang__)
   static constexpr bool oneStepApart = true;
#else
   static constexpr bool oneStepApart = VectorBytes != 32;
#endif

   // Whether the caller tests each operand once for the loop and the
   // remainder alike: expressions of one or two views at the full width of
   // AVX-512. For those the one test per operand rules out 0 to
   // StepBytes - 1 bytes before the destination rather than 1 to
   // StepBytes - 1 (see operandsClear): an operand at the destination as
   // well, and a masked remainder then needs no test of its own (two
   // comparisons fewer per call in the 2-vector sum; at 10 elements on Zen
   // 5, 1.62-1.75 times the AVX-512 kernel's time -> 0.97-1.33 with g++,
   // 1.50 -> 1.15-1.30 with clang++, side by side in one run).
   static constexpr bool testsOnce() {
      return masked && views() <= 2;
   }

   // Whether the remainder ends with one masked vector, unless an operand
   // is the destination itself: where the caller tests once, with clang++.
   // g++'s remainder in blocks of halves took less time at 100 elements and
   // as long at 10: the 2-vector sum and the product, -march=native on Zen
   // 5, six alternating runs each (vecsum-peers, ZKR's time over the
   // AVX-512 kernel's, medians): 1.12 and 1.10 -> 0.99 and 0.99 at 100,
   // 1.06 and 0.96 -> 1.07 and 0.89 at 10, 1.04 and 1.02 -> 0.99 and 0.99
   // at 515. clang++'s 2-vector sum of 10 elements took 1.33 times the
   // kernel's time in blocks, 1.14 masked.
   static constexpr bool masksRemainder() {
#if defined(__clang__)
      return testsOnce();
#else
      return false;
#endif
   }

   // f(0), f(1), ..., one call per part of a block of Count elements, each
   // with its part number, a constant once f is inlined: straight-line code,
   // whatever the compiler's unrolling. A plain number, not an
   // integral_constant: its conversion is a function call of its own, which
   // the compiler may leave out of line. Public for the reductions too (see
   // BlockReduction).
   template <int Count, typename F>
   __attribute__((always_inline)) static void eachPart(F f) {
      eachPart(f, std::make_index_sequence<Elements<Count>::Parts>());
   }

   template <typename F, std::size_t... P>
   __attribute__((always_inline)) static void eachPart(F f, std::index_sequence<P...>) {
      (f(P), ...);
   }

private:
   template <typename Of>
   using Evaluator = BlockEvaluator<View, Of, Aligned>;

   // What the evaluator keeps of each kind of part of an expression (see
   // partKind), and what it does with it: the one walk over the tree. Each
   // kind gives its number of views, its elements one at a time and a block
   // at a time, whether its views are clear of the destination (see
   // operandsClear), whether one starts at a given address (see
   // operandsInclude), how many start at a given distance past a vector
   // boundary (see viewsAt) and whether they cover n elements. A new kind of
   // leaf is one more of these.
   template <typename Of, PartKind Kind = partKind<View, Of>()>
   struct Operands {
      static_assert(Kind == PartKind::View,
                    "an operand of a blocked evaluation is a view, a scalar or a node");
   };

   // A view: its element pointer.
   template <typename Unused>
   struct Operands<Unused, PartKind::View> {
      ZKR_ALWAYS_INLINE explicit Operands(const View& view)
          : data(view.getData()) {}
      static constexpr int views = 1;
      template <int Count>
      __attribute__((always_inline)) Elements<Count> load(std::size_t i) const {
         Elements<Count> block;
         eachPart<Count>([&](std::size_t p) __attribute__((always_inline)) {
            __builtin_memcpy(&block.part[p], known<Count>(data + i + p * Elements<Count>::PartSize),
                             sizeof block.part[p]);
         });
         return block;
      }
      __attribute__((always_inline)) Value element(std::size_t i) const { return data[i]; }
      __attribute__((always_inline)) Lanes loadMasked(std::size_t i, Mask mask) const {
         return Masked::load(data + i, mask);
      }
      __attribute__((always_inline)) bool clear(std::size_t base, std::size_t reach) const {
         return __builtin_expect(reinterpret_cast<std::size_t>(data) + base >= reach, 1);
      }
      static bool covers(const View& view, std::size_t n) {
         return view.getSize() >= 0 && static_cast<std::size_t>(view.getSize()) >= n;
      }
      __attribute__((always_inline)) std::size_t address() const {
         return reinterpret_cast<std::size_t>(data);
      }
      __attribute__((always_inline)) int at(std::size_t residue) const {
         return reinterpret_cast<std::size_t>(data) % VectorBytes == residue;
      }
      __attribute__((always_inline)) bool reads(const Value* p) const { return data == p; }
      const Value* data;
   };

   // A scalar: its value in every lane of one vector, made once.
   template <typename Of>
   struct Operands<Of, PartKind::Scalar> {
      ZKR_ALWAYS_INLINE explicit Operands(const Of& scalar)
          : value(scalar.getValue()) {
         for (int lane = 0; lane < Width; ++lane)
            lanes[lane] = value;
      }
      static constexpr int views = 0;
      template <int Count>
      __attribute__((always_inline)) Elements<Count> load(std::size_t) const {
         Elements<Count> block;
         eachPart<Count>([&](std::size_t p) __attribute__((always_inline)) {
            __builtin_memcpy(&block.part[p], &lanes, sizeof block.part[p]);
         });
         return block;
      }
      __attribute__((always_inline)) Value element(std::size_t) const { return value; }
      __attribute__((always_inline)) Lanes loadMasked(std::size_t, Mask) const { return lanes; }
      __attribute__((always_inline)) bool clear(std::size_t, std::size_t) const { return true; }
      static bool covers(const Of&, std::size_t) { return true; }
      __attribute__((always_inline)) std::size_t address() const { return 0; }
      __attribute__((always_inline)) int at(std::size_t) const { return 0; }
      __attribute__((always_inline)) bool reads(const Value*) const { return false; }
      Value value;
      typename Vector<Width>::Type lanes;
   };

   // A node of two operands: their evaluators, left before right.
   template <typename Of>
   struct Operands<Of, PartKind::Binary> {
      using Operation = typename Of::Operation;
      ZKR_ALWAYS_INLINE explicit Operands(const Of& node)
          : left(node.getLeft())
          , right(node.getRight()) {}
      static constexpr int views =
          Evaluator<LeftOperand<Of>>::views() + Evaluator<RightOperand<Of>>::views();
      template <int Count>
      __attribute__((always_inline)) Elements<Count> load(std::size_t i) const {
         Elements<Count> result = left.template load<Count>(i);
         const Elements<Count> r = right.template load<Count>(i);
         eachPart<Count>([&](std::size_t p) __attribute__((always_inline)) {
            result.part[p] = Operation::apply(result.part[p], r.part[p]);
         });
         return result;
      }
      __attribute__((always_inline)) Value element(std::size_t i) const {
         return Operation::apply(left.element(i), right.element(i));
      }
      __attribute__((always_inline)) Lanes loadMasked(std::size_t i, Mask mask) const {
         return Operation::apply(left.loadMasked(i, mask), right.loadMasked(i, mask));
      }
      __attribute__((always_inline)) bool clear(std::size_t base, std::size_t reach) const {
         return left.operandsClear(base, reach) && right.operandsClear(base, reach);
      }
      static bool covers(const Of& node, std::size_t n) {
         return Evaluator<LeftOperand<Of>>::covers(node.getLeft(), n) &&
                Evaluator<RightOperand<Of>>::covers(node.getRight(), n);
      }
      __attribute__((always_inline)) std::size_t address() const {
         return left.addresses() | right.addresses();
      }
      __attribute__((always_inline)) int at(std::size_t residue) const {
         return left.viewsAt(residue) + right.viewsAt(residue);
      }
      __attribute__((always_inline)) bool reads(const Value* p) const {
         return left.operandsInclude(p) || right.operandsInclude(p);
      }
      Evaluator<LeftOperand<Of>> left;
      Evaluator<RightOperand<Of>> right;
   };

   // A node of one operand.
   template <typename Of>
   struct Operands<Of, PartKind::Unary> {
      using Operation = typename Of::Operation;
      ZKR_ALWAYS_INLINE explicit Operands(const Of& node)
          : operand(node.getOperand()) {}
      static constexpr int views = Evaluator<OnlyOperand<Of>>::views();
      template <int Count>
      __attribute__((always_inline)) Elements<Count> load(std::size_t i) const {
         Elements<Count> result = operand.template load<Count>(i);
         eachPart<Count>([&](std::size_t p) __attribute__((always_inline)) {
            result.part[p] = Operation::apply(result.part[p]);
         });
         return result;
      }
      __attribute__((always_inline)) Value element(std::size_t i) const {
         return Operation::apply(operand.element(i));
      }
      __attribute__((always_inline)) Lanes loadMasked(std::size_t i, Mask mask) const {
         return Operation::apply(operand.loadMasked(i, mask));
      }
      __attribute__((always_inline)) bool clear(std::size_t base, std::size_t reach) const {
         return operand.operandsClear(base, reach);
      }
      static bool covers(const Of& node, std::size_t n) {
         return Evaluator<OnlyOperand<Of>>::covers(node.getOperand(), n);
      }
      __attribute__((always_inline)) std::size_t address() const { return operand.addresses(); }
      __attribute__((always_inline)) int at(std::size_t residue) const {
         return operand.viewsAt(residue);
      }
      __attribute__((always_inline)) bool reads(const Value* p) const {
         return operand.operandsInclude(p);
      }
      Evaluator<OnlyOperand<Of>> operand;
   };

   // Stores elements i to i + Count - 1. A sum of more than two views is
   // evaluated a whole block at a time, its vectors interleaved (see Block);
   // a sum of two, vector after vector, each stored as soon as it is
   // computed, so that loads and stores alternate as in a plain loop. With
   // all loads of a block first (or of two vectors), 2-term sums from L1 ran
   // 20% slower with both compilers on Zen 3, though up to 7% faster from L2.
   template <int Count>
   __attribute__((always_inline)) void put(Value* out, std::size_t i) const {
      if constexpr (Count <= Width || (views() > 2 && !eachVectorApart))
         store<Count>(out, i);
      else
         eachPart<Count>([&](std::size_t p)
                             __attribute__((always_inline)) { store<Width>(out, i + p * Width); });
   }

   // Whether a sum of more than two views, too, is evaluated vector after
   // vector: with clang++ at 64-byte vectors. From a whole block, clang++
   // loaded every vector of each view at once, and the 10-vector sum at
   // 2000 and 5000 elements (from L2) took 1.05-1.12 times the AVX-512
   // kernel's time against 0.99-1.01 vector after vector, within 4% either
   // way from 100 to 515 (vecsum-peers, Zen 5, -march=native and
   // x86-64-v4, old and new alternately, medians of four runs each, with
   // the other processors idle and with one busy). Not with 32 or 16 bytes,
   // 1-2% slower so with clang++ from 100 to 515, nor with g++, whose
   // blocks at 100 elements took 0.86-0.98 times the kernel's time against
   // 0.99-1.00.
#if defined(__clang__)
   static constexpr bool eachVectorApart = VectorBytes == 64;
#else
   static constexpr bool eachVectorApart = false;
#endif

   // Evaluates elements i to i + Count - 1 in full, then stores them.
   template <int Count>
   __attribute__((always_inline)) void store(Value* out, std::size_t i) const {
      const Elements<Count> block = load<Count>(i);
      eachPart<Count>([&](std::size_t p) __attribute__((always_inline)) {
         __builtin_memcpy(known<Count>(out + i + p * Elements<Count>::PartSize), &block.part[p],
                          sizeof block.part[p]);
      });
   }

   // p, with the alignment known of it: a part of a block of Count that is a
   // whole vector starts on a multiple of the vector's width in elements (the
   // loop and the remainder both take their blocks in that way from an
   // aligned destination), and so on a multiple of Aligned bytes.
   template <int Count, typename T>
   __attribute__((always_inline)) static T* known(T* p) {
      if constexpr (Aligned != 0 && Elements<Count>::PartBytes >= Aligned)
         return static_cast<T*>(__builtin_assume_aligned(p, Aligned));
      else
         return p;
   }

   // `left` elements from i on, left < 2 * Bit.
   // (Blocks down to Last elements.)
   template <int Bit, int Last = 1>
   __attribute__((always_inline)) void rest(Value* out, std::size_t i, std::size_t left) const {
      // Laid out as expected to run, falling through from one test to the
      // next: taken jumps to blocks out of line cost more at small sizes.
      if (__builtin_expect((left & Bit) != 0, 1)) {
         put<Bit>(out, i);
         i += Bit;
      }
      if constexpr (Bit > Last)
         rest<Bit / 2, Last>(out, i, left);
   }

   // Elements i to i + count - 1, count < Width, as one vector: loaded and
   // stored under a mask, so nothing outside them is read or written. The
   // lanes outside hold zeros, whose results are never stored (they may
   // raise the floating-point flags, which the library does not read).
   __attribute__((always_inline)) void putMasked(Value* out, std::size_t i,
                                                 std::size_t count) const {
      const Lanes block = loadMasked(i, maskOf(count));
      Masked::store(out + i, maskOf(count), block);
   }

   Operands<Expression> operands;
};

} // namespace Containers
} // namespace ZKR
