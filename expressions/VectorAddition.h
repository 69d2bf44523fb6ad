#pragma once

#include <type_traits>

#include "expressions/Operands.h"
#include "expressions/operations/Plus.h"
#include "library/containers/BinaryNode.h"

// Lazy element-wise sum of two operands, each a VectorView or another
// expression: the generic node with Plus, under the name and in the place
// that the sums of views have always had. It holds copies of both and
// computes nothing until asked for an element; VectorView::evaluateFor does
// the looping, with the same operation.
template <typename Left, typename Right>
class VectorAddition : public ZKR::Containers::BinaryNode<ZKR::Containers::Plus, Left, Right> {
public:
   ZKR_ALWAYS_INLINE VectorAddition(const Left& left, const Right& right)
       : ZKR::Containers::BinaryNode<ZKR::Containers::Plus, Left, Right>(left, right) {}
};

namespace ZKR {
namespace Containers {

template <typename Left, typename Right>
struct NodeFor<Plus, Left, Right> {
   using Type = ::VectorAddition<Left, Right>;
};

// Declared beside VectorView, so that argument-dependent lookup finds it for
// any sum of views and nodes (a node's operands make ZKR::Containers one of
// its associated namespaces), also inside a namespace that declares an
// operator+ of its own and so hides the global one.
template <typename Left, typename Right, typename = std::enable_if_t<areOperands<Left, Right>>>
ZKR_ALWAYS_INLINE auto operator+(const Left& left, const Right& right) {
   return combine<Plus>(left, right);
}

} // namespace Containers
} // namespace ZKR

// The same operator and trait under their global names, beside VectorAddition.
// Both names denote one function template, so a sum at global scope finds it
// twice (by ordinary and by argument-dependent lookup) without ambiguity.
using ZKR::Containers::IsVectorExpression;
using ZKR::Containers::operator+;
