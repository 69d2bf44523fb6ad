#pragma once

#include "library/AlwaysInline.h"

namespace ZKR {
namespace Containers {

// Lazy element-wise Operation of two operands, each a view, a scalar or
// another node: the one node of every binary operation (VectorAddition is
// this node with Plus). It holds copies of both (views are a pointer and a
// size, so a whole tree is a handful of words) and computes nothing until
// asked for an element; VectorView::evaluateFor does the looping, with the
// same Operation::apply (see IsExpressionNode).
template <typename Operation_, typename Left, typename Right>
class BinaryNode {
public:
   using Operation = Operation_;

   ZKR_ALWAYS_INLINE BinaryNode(const Left& left, const Right& right)
       : left(left)
       , right(right) {}

   // Member by member, down to the views: a tree copied as one block (as
   // g++ does with -mtune=znver3 once it is larger than it splits into
   // registers) would be built on the stack, its operand pointers reloaded
   // from there, and which operands are the same view no longer seen.
   ZKR_ALWAYS_INLINE BinaryNode(const BinaryNode& other)
       : left(other.left)
       , right(other.right) {}
   BinaryNode& operator=(const BinaryNode&) = default;

   // One operation, left operand first: a chain u0 + u1 + ... adds strictly
   // from the left.
   ZKR_ALWAYS_INLINE auto operator[](int i) const { return Operation::apply(left[i], right[i]); }

   ZKR_ALWAYS_INLINE const Left& getLeft() const { return left; }

   ZKR_ALWAYS_INLINE const Right& getRight() const { return right; }

private:
   Left left;
   Right right;
};

} // namespace Containers
} // namespace ZKR
