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
   using Node = ZKR::Containers::BinaryNode<ZKR::Containers::Plus, Left, Right>;

   ZKR_ALWAYS_INLINE VectorAddition(const Left& left, const Right& right)
       : Node(left, right) {}

   // The node's own copy, always inlined: the implicit one of a derived
   // class is an ordinary inline function, which -fno-inline-functions
   // (clang++) leaves as one call per node and repetition.
   ZKR_ALWAYS_INLINE VectorAddition(const VectorAddition& other)
       : Node(other) {}
   VectorAddition& operator=(const VectorAddition&) = default;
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
