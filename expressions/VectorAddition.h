#pragma once

#include <type_traits>

#include "library/containers/ExpressionNode.h"
#include "library/containers/VectorView.h"

namespace ZKR {
namespace Containers {

// The operation of VectorAddition: left + right, for two elements or for two
// blocks of elements (added lane by lane), left operand first. The one place
// where a sum adds.
struct Plus {
   template <typename Left, typename Right>
   ZKR_ALWAYS_INLINE static auto apply(const Left& left, const Right& right) {
      return left + right;
   }
};

} // namespace Containers
} // namespace ZKR

// Lazy element-wise sum of two operands, each a VectorView or another
// VectorAddition. It holds copies of both (views are a pointer and a size, so
// a whole chain is a handful of words) and computes nothing until asked for an
// element; VectorView::evaluateFor does the looping, with the same operation.
template <typename Left, typename Right>
class VectorAddition {
public:
   using Operation = ZKR::Containers::Plus;

   ZKR_ALWAYS_INLINE VectorAddition(const Left& left, const Right& right)
       : left(left)
       , right(right) {}

   // Member by member, down to the views: a chain copied as one block (as
   // g++ does with -mtune=znver3 once the chain is larger than it splits into
   // registers) would be built on the stack, its operand pointers reloaded
   // from there, and which operands are the same view no longer seen.
   ZKR_ALWAYS_INLINE VectorAddition(const VectorAddition& other)
       : left(other.left)
       , right(other.right) {}
   VectorAddition& operator=(const VectorAddition&) = default;

   // One addition, left operand first: a chain u0 + u1 + ... adds strictly
   // from the left.
   ZKR_ALWAYS_INLINE auto operator[](int i) const { return Operation::apply(left[i], right[i]); }

   ZKR_ALWAYS_INLINE const Left& getLeft() const { return left; }

   ZKR_ALWAYS_INLINE const Right& getRight() const { return right; }

private:
   Left left;
   Right right;
};

namespace ZKR {
namespace Containers {

// What may stand on either side of the + below, or of the operator of any
// other node: a view or a node (see IsExpressionNode).
template <typename T>
struct IsVectorExpression : IsExpressionNode<T> {};

template <typename Value, typename Device, typename Index>
struct IsVectorExpression<VectorView<Value, Device, Index>> : std::true_type {};

// Declared beside VectorView, so that argument-dependent lookup finds it for
// any sum of views and nodes (a node's operands make ZKR::Containers one of
// its associated namespaces), also inside a namespace that declares an
// operator+ of its own and so hides the global one.
template <typename Left, typename Right,
          typename =
              std::enable_if_t<IsVectorExpression<Left>::value && IsVectorExpression<Right>::value>>
ZKR_ALWAYS_INLINE ::VectorAddition<Left, Right> operator+(const Left& left, const Right& right) {
   return ::VectorAddition<Left, Right>(left, right);
}

} // namespace Containers
} // namespace ZKR

// The same operator and trait under their global names, beside VectorAddition.
// Both names denote one function template, so a sum at global scope finds it
// twice (by ordinary and by argument-dependent lookup) without ambiguity.
using ZKR::Containers::IsVectorExpression;
using ZKR::Containers::operator+;
