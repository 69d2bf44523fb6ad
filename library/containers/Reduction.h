#pragma once

#include <cstddef>
#include <type_traits>

#include "library/AlwaysInline.h"

namespace ZKR {
namespace Containers {

// The order of the additions of sum(e), the same in every build: element i
// of e is added into partial sum i mod P, in increasing i, each partial
// starting at +0; then the partials are combined by halving, p[j] = p[j] +
// p[j + h] for j < h, with h = P/2, P/4, ..., 1, and p[0] is the sum. P is a
// power of two no smaller than the lanes of the widest vector (64 bytes), so
// that every width of the blocked loop keeps the partials in whole vectors
// and combines them as vector halves, in this one order. For doubles P is 32:
// at 64 bytes four vectors of accumulators, enough to keep two adders busy
// over their latency.
template <typename Value>
constexpr std::size_t ReductionPartials = 64 / sizeof(Value) > 32 ? 64 / sizeof(Value) : 32;

// Adding it changes no value, -0 and NaN included: what fills the lanes past
// the last element of a partial vector.
template <typename Value>
ZKR_ALWAYS_INLINE constexpr Value additiveIdentity() {
   if constexpr (std::is_floating_point_v<Value>)
      return -Value(0);
   else
      return Value(0);
}

// The same order one element after the other: the evaluation where the
// blocked loop is not available (another compiler, an expression that chose
// the element loop), and the definition the blocked one follows.
template <typename Value, typename Expression>
Value sumInOrder(const Expression& expression, std::size_t n) {
   constexpr std::size_t P = ReductionPartials<Value>;
   Value partial[P] = {};
   for (std::size_t i = 0; i < n; ++i)
      partial[i % P] = partial[i % P] + static_cast<Value>(expression[static_cast<int>(i)]);
   for (std::size_t h = P / 2; h >= 1; h /= 2)
      for (std::size_t j = 0; j < h; ++j)
         partial[j] = partial[j] + partial[j + h];
   return partial[0];
}

} // namespace Containers
} // namespace ZKR
