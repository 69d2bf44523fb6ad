#pragma once

#include <cassert>
#include <cstddef>
#include <type_traits>

#if defined(__GNUC__) || defined(__clang__)
#include "library/containers/BlockEvaluator.h"
#include "library/containers/BlockReduction.h"
#endif
#include "library/containers/ExpressionNode.h"
#include "library/containers/Reduction.h"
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
   // `expression` is a view or a tree of nodes (see IsExpressionNode) over
   // views of this type and scalars of its value type, evaluated in blocks.
   // Anything else does not compile, with the reason, unless it chooses the
   // element loop (see ElementLoop): then it only needs operator[].
   template <typename Expression>
   ZKR_ALWAYS_INLINE void evaluateFor(const Expression& expression) {
      checkExpression<Expression>();
      const Index n = size;
      if (n < 1)
         return;
      assert(covers(expression, n) && "an operand is shorter than the destination");
      Value* const out = data;
#if defined(__GNUC__) || defined(__clang__)
      if constexpr (isBlockable<Expression>()) {
         using Evaluator = BlockEvaluator<VectorView, Expression>;
         const Evaluator operands(expression);
         if constexpr (Evaluator::testsOnce()) {
            // One test per operand for both the blocks and the
            // remainder: no operand starts 0 to StepBytes - 1 bytes before
            // the destination (an operand d bytes before it gives
            // StepBytes - 1 - d, below StepBytes exactly for those d; see
            // operandsClear). Else the tests below, then a remainder that
            // tests for an operand at the destination (y = a * x + y).
            constexpr std::size_t reach = Evaluator::StepBytes;
            if (operands.operandsClear(reach - 1 - reinterpret_cast<std::size_t>(out), reach)) {
               operands.template evaluate<false>(out, static_cast<std::size_t>(n));
               return;
            }
         }
         if (inBlocks(operands, out, static_cast<std::size_t>(n))) {
            if constexpr (BlockAlignedLoads != 0) {
               if ((operands.addresses() | reinterpret_cast<std::size_t>(out)) %
                       BlockAlignedLoads ==
                   0) {
                  BlockEvaluator<VectorView, Expression, BlockAlignedLoads>(expression)
                      .evaluate(out, static_cast<std::size_t>(n));
                  return;
               }
            }
            operands.evaluate(out, static_cast<std::size_t>(n));
         } else {
            operands.evaluateInOrder(out, static_cast<std::size_t>(n));
         }
         return;
      }
#endif
      for (Index i = 0; i < n; ++i)
         out[i] = expression[i];
   }

   // The sum of the elements of `expression` (see sum()), as many as its
   // first view has, in the order of sumInOrder (see Reduction.h) on every
   // path and at every vector width.
   template <typename Expression>
   ZKR_ALWAYS_INLINE static Value sumOf(const Expression& expression) {
      checkExpression<Expression>();
      const Index n = firstView(expression).getSize();
      if (n < 1)
         return Value(0);
      assert(covers(expression, n) && "an operand is shorter than the first");
#if defined(__GNUC__) || defined(__clang__)
      if constexpr (isBlockable<Expression>()) {
         const BlockReduction<VectorView, Expression> reduction(expression);
         if constexpr (BlockAlignedLoads != 0) {
            // From one step of partials on (shorter sums have no loop): at
            // 100 elements clang++'s loop of unaligned loads kept two
            // partials on the stack, 1.41 times the SSE2 kernel's time
            // against 1.16 aligned (g++ the same either way).
            if (reduction.addresses() % BlockAlignedLoads == 0 &&
                static_cast<std::size_t>(n) >= ReductionPartials<Value>)
               return BlockReduction<VectorView, Expression, BlockAlignedLoads>(expression)
                   .sum(static_cast<std::size_t>(n));
         }
         return reduction.sum(static_cast<std::size_t>(n));
      }
#endif
      return sumInOrder<Value>(expression, static_cast<std::size_t>(n));
   }

   // Whether expressions of this type are evaluated block by block, vectors
   // of elements at a time: a tree of nodes whose leaves are all views of this
   // type or scalars of its value type, over a value type that the compilers'
   // vector extension takes.
   template <typename Expression>
   static constexpr bool isBlockable() {
#if defined(__GNUC__) || defined(__clang__)
      return blockableValue && blockedPathFault<VectorView, Expression>() == Fault::None;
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

   static constexpr bool blockableValue =
       std::is_arithmetic_v<Value> && !std::is_same_v<Value, bool> && sizeof(Value) <= 8;

   // Refuses, with the reason, an expression that the blocked loop cannot
   // take and that has not chosen the element loop: it would otherwise be
   // evaluated one element at a time without a word.
   template <typename Expression>
   static constexpr void checkExpression() {
      constexpr Fault fault = blockedPathFault<VectorView, Expression>();
      static_assert(fault != Fault::NoOperation,
                    "an expression node with getLeft() and getRight() (or getOperand()) must name "
                    "its operation: a type Operation with a static apply for elements and for "
                    "blocks of elements (see BinaryNode)");
      static_assert(fault != Fault::OtherValue,
                    "this expression cannot take the blocked path: its views and scalars must be "
                    "of the destination's view type and value type");
      static_assert(fault != Fault::Unknown,
                    "this expression cannot take the blocked path: a part of it is neither a "
                    "view, a scalar nor a node; a custom type may choose the element loop with "
                    "`using Evaluation = ZKR::Containers::ElementLoop;`");
#if defined(__GNUC__) || defined(__clang__)
      static_assert(blockableValue || fault == Fault::ElementLoopChosen,
                    "this expression cannot take the blocked path: the value type is not one "
                    "that the vector extension takes (an arithmetic type of at most 8 bytes)");
#endif
   }

   // Whether every view of the expression has at least n elements; true for
   // expressions that chose the element loop (nothing tells their length).
   template <typename Expression>
   static bool covers(const Expression& expression, Index n) {
#if defined(__GNUC__) || defined(__clang__)
      if constexpr (isBlockable<Expression>())
         return BlockEvaluator<VectorView, Expression>::covers(expression,
                                                               static_cast<std::size_t>(n));
#endif
      (void)expression;
      (void)n;
      return true;
   }

   Value* data;
   Index size;
};

} // namespace Containers
} // namespace ZKR
