#pragma once

#include "library/AlwaysInline.h"

namespace ZKR {
namespace Containers {

// left + right, for two elements or for two blocks of elements (added lane by
// lane), left operand first: the operation of VectorAddition.
struct Plus {
   template <typename Left, typename Right>
   ZKR_ALWAYS_INLINE static auto apply(const Left& left, const Right& right) {
      return left + right;
   }
};

} // namespace Containers
} // namespace ZKR
