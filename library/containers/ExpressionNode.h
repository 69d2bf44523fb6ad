#pragma once

#include <type_traits>
#include <utility>

#include "library/AlwaysInline.h"
#include "library/containers/Scalar.h"

namespace ZKR {
namespace Containers {

template <typename Value, typename Device, typename Index>
class VectorView;

// Whether T is a view.
template <typename T>
struct IsView : std::false_type {};

template <typename Value, typename Device, typename Index>
struct IsView<VectorView<Value, Device, Index>> : std::true_type {};

// Whether T offers two operands, getLeft() and getRight().
template <typename T, typename = void>
struct HasOperands : std::false_type {};

template <typename T>
struct HasOperands<T, std::void_t<decltype(std::declval<const T&>().getLeft()),
                                  decltype(std::declval<const T&>().getRight())>> : std::true_type {
};

// Whether T offers one operand, getOperand().
template <typename T, typename = void>
struct HasOperand : std::false_type {};

template <typename T>
struct HasOperand<T, std::void_t<decltype(std::declval<const T&>().getOperand())>>
    : std::true_type {};

// What a node of an expression is, the one definition that the evaluation
// goes by: a type with its operands, two (getLeft() and getRight()) or one
// (getOperand()), each a leaf or another node, and its operation, a type
// `Operation` with a static function template `apply` that takes one element
// of each operand, and equally one block of elements of each (vectors of the
// compilers' vector extension, combined lane by lane). The node's operator[]
// and both paths of the evaluation call that one function, so an operation is
// written once (see BinaryNode and UnaryNode, which every operation of the
// library uses).
template <typename T, typename = void>
struct IsExpressionNode : std::false_type {};

template <typename T>
struct IsExpressionNode<T, std::void_t<typename T::Operation>>
    : std::bool_constant<HasOperands<T>::value || HasOperand<T>::value> {};

// The operand types of a node.
template <typename Node>
using LeftOperand = std::decay_t<decltype(std::declval<const Node&>().getLeft())>;
template <typename Node>
using RightOperand = std::decay_t<decltype(std::declval<const Node&>().getRight())>;
template <typename Node>
using OnlyOperand = std::decay_t<decltype(std::declval<const Node&>().getOperand())>;

// What a custom expression type declares to be evaluated one element after
// the other, through its operator[], rather than in blocks:
//    using Evaluation = ZKR::Containers::ElementLoop;
// Without it, an expression that the blocked loop cannot take does not
// compile (see VectorView::evaluateFor).
struct ElementLoop {};

template <typename T, typename = void>
struct ChoosesElementLoop : std::false_type {};

template <typename T>
struct ChoosesElementLoop<T, std::void_t<typename T::Evaluation>>
    : std::is_same<typename T::Evaluation, ElementLoop> {};

// What a part of an expression is to the evaluation: a leaf (a view of the
// destination's type, or a scalar of its value type), a node of one or two
// operands, or something the blocked loop cannot take.
enum class PartKind { View, Scalar, Binary, Unary, OtherValue, NoOperation, Unknown };

template <typename View, typename T>
constexpr PartKind partKind() {
   using Value = typename View::ValueType;
   if constexpr (std::is_same_v<T, View>)
      return PartKind::View;
   else if constexpr (std::is_same_v<T, Scalar<Value>>)
      return PartKind::Scalar;
   else if constexpr (IsExpressionNode<T>::value)
      return HasOperands<T>::value ? PartKind::Binary : PartKind::Unary;
   else if constexpr (HasOperands<T>::value || HasOperand<T>::value)
      return PartKind::NoOperation;
   else if constexpr (IsScalar<T>::value || IsView<T>::value)
      return PartKind::OtherValue;
   else
      return PartKind::Unknown;
}

// Why the blocked loop over views of type View cannot take an expression, or
// Fault::None: the one walk over the types of a tree, from the left.
enum class Fault { None, NoOperation, OtherValue, Unknown, ElementLoopChosen };

template <typename View, typename Expression>
constexpr Fault blockedPathFault() {
   constexpr PartKind kind = partKind<View, Expression>();
   if constexpr (ChoosesElementLoop<Expression>::value)
      return Fault::ElementLoopChosen;
   else if constexpr (kind == PartKind::Binary) {
      constexpr Fault left = blockedPathFault<View, LeftOperand<Expression>>();
      return left != Fault::None ? left : blockedPathFault<View, RightOperand<Expression>>();
   } else if constexpr (kind == PartKind::Unary)
      return blockedPathFault<View, OnlyOperand<Expression>>();
   else if constexpr (kind == PartKind::NoOperation)
      return Fault::NoOperation;
   else if constexpr (kind == PartKind::OtherValue)
      return Fault::OtherValue;
   else if constexpr (kind == PartKind::Unknown)
      return Fault::Unknown;
   else
      return Fault::None;
}

// The first view of an expression, from the left: what a reduction takes
// its number of elements from.
template <typename Expression>
ZKR_ALWAYS_INLINE const auto& firstView(const Expression& expression) {
   if constexpr (IsView<Expression>::value)
      return expression;
   else if constexpr (HasOperands<Expression>::value) {
      if constexpr (IsScalar<LeftOperand<Expression>>::value)
         return firstView(expression.getRight());
      else
         return firstView(expression.getLeft());
   } else
      return firstView(expression.getOperand());
}

} // namespace Containers
} // namespace ZKR
