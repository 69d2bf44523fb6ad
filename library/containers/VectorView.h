#pragma once

#include <cassert>
#include <cstddef>
#include <type_traits>

#if defined(__GNUC__) || defined(__clang__)
#include "library/containers/BlockEvaluator.h"
#endif
#include "library/containers/ExpressionNode.h"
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

   ZKR_ALWAYS_INLINE VectorView(Value* data, Index size)
       : data(data)
       , size(size) {}

   ZKR_ALWAYS_INLINE const Value& operator[](Index i) const { return data[i]; }

   ZKR_ALWAYS_INLINE Value* getData() const { return data; }

   ZKR_ALWAYS_INLINE Index getSize() const { return size; }

   // Overwrites element i of this view with element i of `expression`, for i
   // from 0 to getSize() - 1, with exactly the result of doing so one element
   // after the other in increasing order, also when this view is, or overlaps,
   // the storage of an operand. Only this view's size is used; every operand
   // must cover at least as many elements (checked by an assertion in builds
   // without NDEBUG).
   //
   // `expression` is a view, a node (see IsExpressionNode) or any other type
   // that gives element i through operator[] (evaluated one element after the
   // other). A type that offers operands, getLeft() and getRight(), without
   // naming its operation is refused: its operation would be unknown.
   template <typename Expression>
   ZKR_ALWAYS_INLINE void evaluateFor(const Expression& expression) {
      static_assert(namesEveryOperation<Expression>(),
                    "an expression node with getLeft() and getRight() must name its operation: "
                    "a type Operation with a static apply(left, right) for two elements and for "
                    "two blocks of elements (see VectorAddition)");
      const Index n = size;
      if (n < 1)
         return;
      assert(operandsCover(expression, n) && "an operand is shorter than the destination");
      Value* const out = data;
#if defined(__GNUC__) || defined(__clang__)
      if constexpr (isBlockable<Expression>()) {
         const BlockEvaluator<VectorView, Expression> operands(expression);
         if (inBlocks(operands, out, static_cast<std::size_t>(n)))
            operands.evaluate(out, static_cast<std::size_t>(n));
         else
            operands.evaluateInOrder(out, static_cast<std::size_t>(n));
         return;
      }
#endif
      for (Index i = 0; i < n; ++i)
         out[i] = expression[i];
   }

   // Whether expressions of this type are evaluated block by block, vectors
   // of elements at a time: a tree of nodes whose leaves are all views of this
   // type, over a value type that the compilers' vector extension takes.
   template <typename Expression>
   static constexpr bool isBlockable() {
#if defined(__GNUC__) || defined(__clang__)
      if constexpr (!(std::is_arithmetic_v<Value> && !std::is_same_v<Value, bool> &&
                      sizeof(Value) <= 8))
         return false;
      else if constexpr (std::is_same_v<Expression, VectorView>)
         return true;
      else if constexpr (IsExpressionNode<Expression>::value)
         return isBlockable<LeftOperand<Expression>>() && isBlockable<RightOperand<Expression>>();
      else
         return false;
#else
      return false;
#endif
   }

   // Whether evaluateFor(expression) into this view takes the blocked loop
   // (rather than the element loop that an overlapping operand needs); false
   // for an empty view and for expressions that are not blockable.
   template <typename Expression>
   bool takesBlockedPath(const Expression& expression) const {
#if defined(__GNUC__) || defined(__clang__)
      if constexpr (isBlockable<Expression>())
         return size >= 1 && inBlocks(BlockEvaluator<VectorView, Expression>(expression), data,
                                      static_cast<std::size_t>(size));
#endif
      (void)expression;
      return false;
   }

private:
#if defined(__GNUC__) || defined(__clang__)
   // Blocks of consecutive elements give the sequential result unless an
   // operand starts less than one block before the destination and its first
   // n elements reach into it: only then does a block read an element that the
   // sequential order would have overwritten first. (An operand that ends
   // before the destination begins, as the block before it from the allocator
   // does, overlaps nothing; an operand that is the destination's own storage,
   // as in x = x + y, reads each element before it is overwritten.) One test
   // per operand, outside the loop; the common case costs only that, and only
   // a short destination with an operand close before it pays for the second.
   template <typename Evaluator>
   ZKR_ALWAYS_INLINE static bool inBlocks(const Evaluator& operands, const Value* out,
                                          std::size_t n) {
      constexpr std::size_t reach = Evaluator::StepBytes - 1;
      const std::size_t bytes = n * sizeof(Value);
      const std::size_t address = reinterpret_cast<std::size_t>(out);
      return __builtin_expect(operands.operandsClear(reach - address, reach), 1) ||
             (bytes <= reach && operands.operandsClear(bytes - 1 - address, bytes - 1));
   }
#endif

   // Whether every view of the expression has at least n elements; true for
   // operands that are not views (nothing tells their length).
   template <typename Expression>
   static bool operandsCover(const Expression& expression, Index n) {
      if constexpr (std::is_same_v<Expression, VectorView>)
         return expression.getSize() >= n;
      else if constexpr (IsExpressionNode<Expression>::value)
         return operandsCover(expression.getLeft(), n) && operandsCover(expression.getRight(), n);
      else
         return true;
   }

   Value* data;
   Index size;
};

} // namespace Containers
} // namespace ZKR
