#pragma once

#include <cassert>
#include <cstddef>
#include <type_traits>

#if defined(__GNUC__) || defined(__clang__)
#include "library/containers/BlockEvaluator.h"
#endif
#include "library/devices/Host.h"

namespace ZKR {
namespace Containers {

// A non-owning window onto `size` consecutive values: a pointer and a length,
// nothing else. Copying a view copies both; destroying it frees nothing.
//
// evaluateFor() is where the expression templates are evaluated: expression
// nodes only hold their operands and give element i on request; the one loop
// over the elements, its blocking and its vectorisation are here and in
// BlockEvaluator.
template <typename Value, typename Device = Devices::Host, typename Index = int>
class VectorView {
public:
   using ValueType = Value;

   VectorView(Value* data, Index size)
       : data(data)
       , size(size) {}

   const Value& operator[](Index i) const { return data[i]; }

   Value* getData() const { return data; }

   Index getSize() const { return size; }

   // Overwrites element i of this view with element i of `expression`, for i
   // from 0 to getSize() - 1, with exactly the result of doing so one element
   // after the other in increasing order, also when this view is, or overlaps,
   // the storage of an operand. Only this view's size is used; every operand
   // must cover at least as many elements (checked by an assertion in builds
   // without NDEBUG).
   //
   // Always inlined where the compiler allows: out of line, the expression
   // would have to be built in memory for the call, in every call.
   template <typename Expression>
#if defined(__GNUC__) || defined(__clang__)
   __attribute__((always_inline))
#endif
   void
   evaluateFor(const Expression& expression) {
      const Index n = size;
      if (n < 1)
         return;
      assert(operandsCover(expression, n) && "an operand is shorter than the destination");
      Value* const out = data;
#if defined(__GNUC__) || defined(__clang__)
      if constexpr (blockable<Expression>()) {
         // Blocks of consecutive elements give the sequential result unless
         // an operand starts less than one block before the destination and
         // its first n elements reach into it: only then does a block read an
         // element that the sequential order would have overwritten first.
         // (An operand that ends before the destination begins, as the block
         // before it from the allocator does, overlaps nothing.) One test per
         // operand, outside the loop, and the element loop below for that
         // case.
         using Evaluator = BlockEvaluator<VectorView, Expression>;
         constexpr std::size_t reach = Evaluator::StepBytes - 1;
         const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(Value);
         const std::size_t address = reinterpret_cast<std::size_t>(out);
         const Evaluator operands(expression);
         // The common case costs one test per operand; only a short
         // destination with an operand close before it pays for the second.
         if (__builtin_expect(operands.operandsClear(reach - address, reach), 1) ||
             (bytes <= reach && operands.operandsClear(bytes - 1 - address, bytes - 1)))
            operands.evaluate(out, static_cast<std::size_t>(n));
         else
            operands.evaluateInOrder(out, static_cast<std::size_t>(n));
         return;
      }
#endif
      for (Index i = 0; i < n; ++i)
         out[i] = expression[i];
   }

private:
   // Whether an expression is evaluated block by block: a tree of additions
   // (nodes with getLeft() and getRight()) whose leaves are all views of this
   // type, over a value type that the compilers' vector extension takes.
   template <typename Expression>
   static constexpr bool blockable() {
      if constexpr (!(std::is_arithmetic_v<Value> && !std::is_same_v<Value, bool> &&
                      sizeof(Value) <= 8))
         return false;
      else if constexpr (std::is_same_v<Expression, VectorView>)
         return true;
      else if constexpr (hasOperands<Expression>(0))
         return blockable<std::decay_t<decltype(std::declval<const Expression&>().getLeft())>>() &&
                blockable<std::decay_t<decltype(std::declval<const Expression&>().getRight())>>();
      else
         return false;
   }

   // Whether every view of the expression has at least n elements; true for
   // operands that are not views (nothing tells their length).
   template <typename Expression>
   static bool operandsCover(const Expression& expression, Index n) {
      if constexpr (std::is_same_v<Expression, VectorView>)
         return expression.getSize() >= n;
      else if constexpr (hasOperands<Expression>(0))
         return operandsCover(expression.getLeft(), n) && operandsCover(expression.getRight(), n);
      else
         return true;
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
