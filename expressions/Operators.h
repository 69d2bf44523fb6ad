#pragma once

#include <type_traits>

#include "expressions/Operands.h"
#include "expressions/VectorAddition.h"
#include "expressions/operations/Absolute.h"
#include "expressions/operations/Divides.h"
#include "expressions/operations/Minus.h"
#include "expressions/operations/Negate.h"
#include "expressions/operations/SquareRoot.h"
#include "expressions/operations/Times.h"

// The operations of the expressions besides +, element by element: - * /
// between two expressions or between an expression and a number on either
// side (2.0 * x, x - 1.0, 1.0 / x), unary -, abs and sqrt. Each is a node of
// its operation over copies of its operands, evaluated only by
// VectorView::evaluateFor or a reduction. All are declared beside VectorView,
// so that argument-dependent lookup finds them, unqualified, in any
// namespace.
namespace ZKR {
namespace Containers {

template <typename Left, typename Right, typename = std::enable_if_t<areOperands<Left, Right>>>
ZKR_ALWAYS_INLINE auto operator-(const Left& left, const Right& right) {
   return combine<Minus>(left, right);
}

template <typename Left, typename Right, typename = std::enable_if_t<areOperands<Left, Right>>>
ZKR_ALWAYS_INLINE auto operator*(const Left& left, const Right& right) {
   return combine<Times>(left, right);
}

template <typename Left, typename Right, typename = std::enable_if_t<areOperands<Left, Right>>>
ZKR_ALWAYS_INLINE auto operator/(const Left& left, const Right& right) {
   return combine<Divides>(left, right);
}

template <typename Operand, typename = std::enable_if_t<IsVectorExpression<Operand>::value>>
ZKR_ALWAYS_INLINE auto operator-(const Operand& operand) {
   return unaryNode<Negate>(operand);
}

template <typename Operand, typename = std::enable_if_t<IsVectorExpression<Operand>::value>>
ZKR_ALWAYS_INLINE auto abs(const Operand& operand) {
   return unaryNode<Absolute>(operand);
}

template <typename Operand, typename = std::enable_if_t<IsVectorExpression<Operand>::value>>
ZKR_ALWAYS_INLINE auto sqrt(const Operand& operand) {
   return unaryNode<SquareRoot>(operand);
}

} // namespace Containers
} // namespace ZKR
