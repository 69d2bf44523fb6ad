#pragma once

#include "library/AlwaysInline.h"

namespace ZKR {
namespace Containers {

// -x, for an element or a block of elements: the sign flipped, lane by lane.
struct Negate {
   template <typename Operand>
   ZKR_ALWAYS_INLINE static auto apply(const Operand& operand) {
      return -operand;
   }
};

} // namespace Containers
} // namespace ZKR
