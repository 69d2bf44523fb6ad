#pragma once

#include <type_traits>

#include "library/containers/VectorView.h"

// Lazy element-wise sum of two operands, each a VectorView or another
// VectorAddition. It holds copies of both (views are a pointer and a size, so
// a whole chain is a handful of words) and computes nothing until asked for an
// element; VectorView::evaluateFor does the looping.
template <typename Left, typename Right>
class VectorAddition {
public:
   VectorAddition(const Left& left, const Right& right)
       : left(left)
       , right(right) {}

   // One addition, left operand first: a chain u0 + u1 + ... adds strictly
   // from the left.
   auto operator[](int i) const { return left[i] + right[i]; }

   const Left& getLeft() const { return left; }

   const Right& getRight() const { return right; }

private:
   Left left;
   Right right;
};

namespace ZKR {
namespace Containers {

// What may stand on either side of the + below.
template <typename T>
struct IsVectorExpression : std::false_type {};

template <typename Value, typename Device, typename Index>
struct IsVectorExpression<VectorView<Value, Device, Index>> : std::true_type {};

template <typename Left, typename Right>
struct IsVectorExpression<::VectorAddition<Left, Right>> : std::true_type {};

// Declared beside VectorView, so that argument-dependent lookup finds it for
// any sum of views and nodes (a node's operands make ZKR::Containers one of
// its associated namespaces), also inside a namespace that declares an
// operator+ of its own and so hides the global one.
template <typename Left, typename Right,
          typename =
              std::enable_if_t<IsVectorExpression<Left>::value && IsVectorExpression<Right>::value>>
::VectorAddition<Left, Right> operator+(const Left& left, const Right& right) {
   return ::VectorAddition<Left, Right>(left, right);
}

} // namespace Containers
} // namespace ZKR

// The same operator and trait under their global names, beside VectorAddition.
// Both names denote one function template, so a sum at global scope finds it
// twice (by ordinary and by argument-dependent lookup) without ambiguity.
using ZKR::Containers::IsVectorExpression;
using ZKR::Containers::operator+;
