#pragma once

#include <type_traits>
#include <utility>

#include "library/AlwaysInline.h"

namespace ZKR {
namespace Containers {

// Whether T offers two operands, getLeft() and getRight().
template <typename T, typename = void>
struct HasOperands : std::false_type {};

template <typename T>
struct HasOperands<T, std::void_t<decltype(std::declval<const T&>().getLeft()),
                                  decltype(std::declval<const T&>().getRight())>> : std::true_type {
};

// What a node of an expression is, the one definition that the evaluation
// goes by: a type with two operands, getLeft() and getRight() (each a view or
// another node), and its operation, a type `Operation` with a static
// function template `apply(left, right)` that combines two elements, and
// equally two blocks of elements (vectors of the compilers' vector extension,
// combined lane by lane). The node's operator[] and both paths of the
// evaluation call that one function, so an operation is written once, in its
// node (see VectorAddition).
template <typename T, typename = void>
struct IsExpressionNode : std::false_type {};

template <typename T>
struct IsExpressionNode<T, std::void_t<typename T::Operation>> : HasOperands<T> {};

// The operand types of a node.
template <typename Node>
using LeftOperand = std::decay_t<decltype(std::declval<const Node&>().getLeft())>;
template <typename Node>
using RightOperand = std::decay_t<decltype(std::declval<const Node&>().getRight())>;

// Whether no part of the expression offers operands without naming its
// operation: such a type would otherwise be taken for a leaf, its operation
// unknown to the evaluator.
template <typename Expression>
constexpr bool namesEveryOperation() {
   if constexpr (IsExpressionNode<Expression>::value)
      return namesEveryOperation<LeftOperand<Expression>>() &&
             namesEveryOperation<RightOperand<Expression>>();
   else
      return !HasOperands<Expression>::value;
}

} // namespace Containers
} // namespace ZKR
