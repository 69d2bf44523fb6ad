#pragma once

#include <type_traits>

#include "expressions/Operators.h"
#include "library/containers/ExpressionNode.h"

// The reductions of the expressions: one pass over the elements, no
// temporary vector, the value type of the elements as the result, and one
// order of additions in every build (see ZKR::Containers::sumInOrder).
namespace ZKR {
namespace Containers {

// The sum of the elements of `expression`, as many as its first view (from
// the left) has; every other view must have at least as many. 0 for none.
template <typename Expression, typename = std::enable_if_t<IsVectorExpression<Expression>::value>>
ZKR_ALWAYS_INLINE auto sum(const Expression& expression) {
   using View = std::decay_t<decltype(firstView(expression))>;
   return View::sumOf(expression);
}

// The sum of the products of the elements: exactly sum(x * y), bit for bit.
template <typename Left, typename Right,
          typename =
              std::enable_if_t<IsVectorExpression<Left>::value && IsVectorExpression<Right>::value>>
ZKR_ALWAYS_INLINE auto dot(const Left& x, const Right& y) {
   return sum(x * y);
}

} // namespace Containers
} // namespace ZKR
