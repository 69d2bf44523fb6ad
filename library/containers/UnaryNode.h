#pragma once

#include "library/AlwaysInline.h"

namespace ZKR {
namespace Containers {

// Lazy element-wise Operation of one operand, a view or a node: -x, abs(x),
// sqrt(x). Like BinaryNode, it holds a copy of its operand and computes
// nothing until asked for an element.
template <typename Operation_, typename Operand>
class UnaryNode {
public:
   using Operation = Operation_;

   ZKR_ALWAYS_INLINE explicit UnaryNode(const Operand& operand)
       : operand(operand) {}

   // Member by member, as BinaryNode's.
   ZKR_ALWAYS_INLINE UnaryNode(const UnaryNode& other)
       : operand(other.operand) {}
   UnaryNode& operator=(const UnaryNode&) = default;

   ZKR_ALWAYS_INLINE auto operator[](int i) const { return Operation::apply(operand[i]); }

   ZKR_ALWAYS_INLINE const Operand& getOperand() const { return operand; }

private:
   Operand operand;
};

} // namespace Containers
} // namespace ZKR
