#pragma once

#include "library/AlwaysInline.h"

namespace ZKR {
namespace Containers {

// left * right, for two elements or two blocks of elements, lane by lane: one
// rounding, never fused with an addition around it.
struct Times {
   template <typename Left, typename Right>
   ZKR_ALWAYS_INLINE static auto apply(const Left& left, const Right& right) {
      return left * right;
   }
};

} // namespace Containers
} // namespace ZKR
