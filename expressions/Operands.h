#pragma once

#include <type_traits>
#include <utility>

#include "library/AlwaysInline.h"
#include "library/containers/BinaryNode.h"
#include "library/containers/ExpressionNode.h"
#include "library/containers/Scalar.h"
#include "library/containers/UnaryNode.h"
#include "library/containers/VectorView.h"

namespace ZKR {
namespace Containers {

// What may stand on either side of an operator of the expressions: a view or
// a node (see IsExpressionNode).
template <typename T>
struct IsVectorExpression : IsExpressionNode<T> {};

template <typename Value, typename Device, typename Index>
struct IsVectorExpression<VectorView<Value, Device, Index>> : std::true_type {};

// The value type of the elements of an expression.
template <typename Expression>
using ValueOf = std::decay_t<decltype(std::declval<const Expression&>()[0])>;

// Whether `left op right` is an operation of the expressions: two
// expressions, or an expression and a number on either side (the number then
// stands for itself in every element, as a Scalar of the expression's value
// type).
template <typename Left, typename Right>
constexpr bool areOperands = (IsVectorExpression<Left>::value &&
                              (IsVectorExpression<Right>::value || std::is_arithmetic_v<Right>)) ||
                             (std::is_arithmetic_v<Left> && IsVectorExpression<Right>::value);

// The operand T of an operation whose other operand is Other, as the node
// holds it: an expression as it is, a number as a Scalar.
template <typename T, typename Other, bool = IsVectorExpression<T>::value>
struct OperandOf {
   using Type = T;
   ZKR_ALWAYS_INLINE static const T& of(const T& operand) { return operand; }
};

template <typename T, typename Other>
struct OperandOf<T, Other, false> {
   using Type = Scalar<ValueOf<Other>>;
   ZKR_ALWAYS_INLINE static Type of(const T& number) {
      return Type(static_cast<ValueOf<Other>>(number));
   }
};

// The node of an Operation over two operands: a BinaryNode, or for Plus,
// VectorAddition (see there).
template <typename Operation, typename Left, typename Right>
struct NodeFor {
   using Type = BinaryNode<Operation, Left, Right>;
};

// The node of `left Operation right` (see areOperands).
template <typename Operation, typename Left, typename Right>
ZKR_ALWAYS_INLINE auto combine(const Left& left, const Right& right) {
   using L = OperandOf<Left, Right>;
   using R = OperandOf<Right, Left>;
   using Node = typename NodeFor<Operation, typename L::Type, typename R::Type>::Type;
   return Node(L::of(left), R::of(right));
}

// The node of `Operation operand`.
template <typename Operation, typename Operand>
ZKR_ALWAYS_INLINE UnaryNode<Operation, Operand> unaryNode(const Operand& operand) {
   return UnaryNode<Operation, Operand>(operand);
}

} // namespace Containers
} // namespace ZKR
