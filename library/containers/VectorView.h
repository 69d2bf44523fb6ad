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
      if (!blockable(local, out)) {
         for (Index i = 0; i < n; ++i)
            out[i] = local[i];
         return;
      }
      Index i = 0;
      for (; n - i >= MainBlock; i += MainBlock)
         evaluateBlock<MainBlock>(out, local, i);
      // Fewer than MainBlock elements are left: halve the block down to one.
      evaluateRest<MainBlock / 2>(out, local, i, n);
   }

private:
   // Elements per 256-bit register, and per step of the main loop.
   static constexpr int VectorWidth = 32 / sizeof(Value) > 0 ? 32 / sizeof(Value) : 1;
   static constexpr int MainBlock = 4 * VectorWidth;

   // One block: read all operands of the block, then store the block. Stores
   // of a block therefore never feed loads of the same block, and the compiler
   // packs the block into vector instructions without any overlap test of its
   // own.
   template <int Block, typename Expression>
   static void evaluateBlock(Value* out, const Expression& expression, Index i) {
      Value block[Block];
      for (int j = 0; j < Block; ++j)
         block[j] = expression[i + j];
      for (int j = 0; j < Block; ++j)
         out[i + j] = block[j];
   }

   // The remainder of fewer than 2 * Block elements, as at most one block of
   // each size Block, Block / 2, ..., 1: straight-line code, no loop.
   template <int Block, typename Expression>
   static void evaluateRest(Value* out, const Expression& expression, Index i, Index n) {
      if (n - i >= Block) {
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
   template <typename Expression>
   static bool blockable(const Expression& expression, const Value* out) {
      if constexpr (std::is_same_v<Expression, VectorView>) {
         const std::uintptr_t distance = reinterpret_cast<std::uintptr_t>(out) -
                                         reinterpret_cast<std::uintptr_t>(expression.data);
         return distance - 1 >= MainBlock * sizeof(Value) - 1;
      } else if constexpr (hasOperands<Expression>(0)) {
         return blockable(expression.getLeft(), out) & blockable(expression.getRight(), out);
      } else {
         return false;
      }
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
