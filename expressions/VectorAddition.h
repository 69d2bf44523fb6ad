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

// What may stand on either side of the + below.
template <typename T>
struct IsVectorExpression : std::false_type {};

template <typename Value, typename Device, typename Index>
struct IsVectorExpression<ZKR::Containers::VectorView<Value, Device, Index>> : std::true_type {};

template <typename Left, typename Right>
struct IsVectorExpression<VectorAddition<Left, Right>> : std::true_type {};

template <typename Left, typename Right,
          typename =
              std::enable_if_t<IsVectorExpression<Left>::value && IsVectorExpression<Right>::value>>
VectorAddition<Left, Right> operator+(const Left& left, const Right& right) {
   return VectorAddition<Left, Right>(left, right);
}
