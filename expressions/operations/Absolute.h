#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "library/AlwaysInline.h"

namespace ZKR {
namespace Containers {

// |x|, for an element or a block of elements. Of a floating-point value, the
// value with its sign bit cleared, as std::abs gives it (NaNs keep their
// payload); of an integer, std::abs. The compilers' vector extension has no
// abs of its own, so a block clears the sign bits itself.
struct Absolute {
   template <typename Operand>
   ZKR_ALWAYS_INLINE static Operand apply(const Operand& operand) {
      if constexpr (std::is_arithmetic_v<Operand>) {
         return static_cast<Operand>(std::abs(operand));
      } else {
         using Lane = std::decay_t<decltype(operand[0])>;
         using Bits = std::conditional_t<
             sizeof(Lane) == 8, std::int64_t,
             std::conditional_t<sizeof(Lane) == 4, std::int32_t,
                                std::conditional_t<sizeof(Lane) == 2, std::int16_t, std::int8_t>>>;
         typedef Bits Integers __attribute__((vector_size(sizeof(Operand))));
         Integers bits;
         __builtin_memcpy(&bits, &operand, sizeof bits);
         const Integers sign = bits >> (8 * sizeof(Lane) - 1); // every bit the sign
         if constexpr (std::is_floating_point_v<Lane>) {
            bits = bits & ~(sign << (8 * sizeof(Lane) - 1));
         } else {
            bits = (bits ^ sign) - sign;
         }
         Operand result;
         __builtin_memcpy(&result, &bits, sizeof result);
         return result;
      }
   }
};

} // namespace Containers
} // namespace ZKR
