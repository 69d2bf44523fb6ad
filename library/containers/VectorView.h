#pragma once

#include <cstdint>
#include <type_traits>

#include "library/devices/Host.h"

namespace ZKR {
namespace Containers {

// A non-owning window onto `size` consecutive values: a pointer and a length,
// nothing else. Copying a view copies both; destroying it frees nothing.
//
// evaluateFor() is the one loop of the expression templates: expression nodes
// only hold their operands and give element i on request; the walk over the
// elements, its blocking and its vectorisation live here.
template <typename Value, typename Device = Devices::Host, typename Index = int>
class VectorView {
public:
   VectorView(Value* data, Index size)
       : data(data)
       , size(size) {}

   const Value& operator[](Index i) const { return data[i]; }

   Value* getData() const { return data; }

   Index getSize() const { return size; }

   // Overwrites element i of this view with element i of `expression`, for i
   // from 0 to getSize() - 1, with exactly the result of doing so one element
   // after the other in increasing order, also when this view is, or overlaps,
   // the storage of an operand. Only this view's size is used.
   template <typename Expression>
   void evaluateFor(const Expression& expression) {
      const Index n = size;
      if (n < 1)
         return;
      // No copy of the expression: a copy of a long chain is too large for the
      // compiler to keep in registers, and building it in memory just before
      // reading it back stalls store forwarding (several times the cost of a
      // 10-element sum). The operand pointers are read once, before the loop,
      // all the same.
      const Expression& local = expression;
      Value* const out = data;
      if (!blockable(local, Reach - reinterpret_cast<std::uintptr_t>(out))) {
         for (Index i = 0; i < n; ++i)
            out[i] = local[i];
         return;
      }
      // The main loop counts its blocks down to zero. The compiler then steps
      // only the pointers and ends the loop on the destination's; counted up
      // to a bound, it kept a counter of its own besides, one instruction more
      // per block, which made 2-term sums from L1 10% slower on a busy core.
      using Count = std::make_unsigned_t<Index>;
      Index i = 0;
      //
      // Each step is four blocks of one register each, evaluated one after the
      // other, so loads and stores alternate as in a plain loop. As one block
      // of four registers (all loads first, then all stores), sums from L2 ran
      // up to 1.35 times slower than the plain loop whenever the destination
      // was not 32-byte aligned, as malloc leaves it half the time.
      for (Count blocks = static_cast<Count>(n) / MainBlock; blocks != 0; --blocks) {
         for (int k = 0; k < MainBlock / VectorWidth; ++k)
            evaluateBlock<VectorWidth>(out, local, i + k * VectorWidth);
         i += MainBlock;
      }
      // The n % MainBlock elements left: one block for each bit of it.
      evaluateRest<MainBlock / 2>(out, local, i, n);
   }

private:
   // Elements per 256-bit register, and per step of the main loop.
   static constexpr int VectorWidth = 32 / sizeof(Value) > 0 ? 32 / sizeof(Value) : 1;
   static constexpr int MainBlock = 4 * VectorWidth;
   // One main block in bytes, less one.
   static constexpr std::uintptr_t Reach = MainBlock * sizeof(Value) - 1;

   // One block: read all operands of the block, then store the block. Stores
   // of a block therefore never feed loads of the same block, and the compiler
   // packs the block into vector instructions without any overlap test of its
   // own.
   //
   // The stores are written from the last element down. Which order they are
   // written in is free (they do not overlap), and it decides the order in
   // which GCC schedules the vector stores: written upwards, a long sum has its
   // first vector stored last, the stores alternate between the two cache
   // lines of a block, and sums whose operands come from L2 run 10% slower;
   // written downwards, one line is stored after the other.
   template <int Block, typename Expression>
   static void evaluateBlock(Value* out, const Expression& expression, Index i) {
      Value block[Block];
      for (int j = 0; j < Block; ++j)
         block[j] = expression[i + j];
      for (int j = Block - 1; j >= 0; --j)
         out[i + j] = block[j];
   }

   // The remainder from element i on, i a multiple of 2 * Block: a block of
   // Block elements if that bit of n is set, then the same for Block / 2, ...,
   // 1; straight-line code, no loop. Each block is laid out as expected to
   // run, falling through to the next test: on a 10-element sum, taken jumps
   // around out-of-line blocks cost more than the overlap test.
   template <int Block, typename Expression>
   static void evaluateRest(Value* out, const Expression& expression, Index i, Index n) {
      if (expect<true>((n & Block) != 0)) {
         evaluateBlock<Block>(out, expression, i);
         i += Block;
      }
      if constexpr (Block > 1)
         evaluateRest<Block / 2>(out, expression, i, n);
   }

   // Blocked evaluation gives the sequential result unless an operand starts
   // less than one main block before the destination: only then does a block
   // read an element that the sequential order would have overwritten first.
   // The same storage, storage after the destination and storage far away are
   // all fine. An expression whose operands cannot be listed is evaluated one
   // element after the other.
   //
   // An operand starting d bytes before the destination is harmful for
   // 1 <= d <= Reach, that is when operand + (Reach - destination), in
   // std::uintptr_t, lies below Reach. The caller computes base = Reach -
   // destination once; each operand then costs one addition and one
   // comparison with a branch that always goes the same way (cheaper than
   // combining the comparisons without branches).
   template <typename Expression>
   static bool blockable(const Expression& expression, std::uintptr_t base) {
      if constexpr (std::is_same_v<Expression, VectorView>) {
         return expect<true>(reinterpret_cast<std::uintptr_t>(expression.data) + base >= Reach);
      } else if constexpr (hasOperands<Expression>(0)) {
         return blockable(expression.getLeft(), base) && blockable(expression.getRight(), base);
      } else {
         return false;
      }
   }

   // A hint to the compiler of the likely outcome of a test, for the layout of
   // the code; the plain value where there is no such hint.
   template <bool Likely>
   static bool expect(bool condition) {
#if defined(__GNUC__)
      return __builtin_expect(condition, Likely);
#else
      return condition;
#endif
   }

   template <typename Expression>
   static constexpr auto hasOperands(int)
       -> decltype(std::declval<Expression>().getLeft(), std::declval<Expression>().getRight(),
                   bool()) {
      return true;
   }

   template <typename Expression>
   static constexpr bool hasOperands(long) {
      return false;
   }

   Value* data;
   Index size;
};

} // namespace Containers
} // namespace ZKR
