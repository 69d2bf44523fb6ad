#pragma once

#include <cmath>
#include <type_traits>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "library/AlwaysInline.h"

namespace ZKR {
namespace Containers {

// The square root, correctly rounded as IEEE requires, of an element or of
// each lane of a block. The compilers' vector extension has no square root,
// and a lane-by-lane std::sqrt is not vectorised (it may set errno), so a
// block takes the target's vector instruction where there is one, and a
// vector wider than the target's registers is taken half by half. (The
// 512-bit square roots are written with an all-true mask: g++ 12 warns of
// the undefined source register of the plain ones; the code is the same.)
struct SquareRoot {
   template <typename Operand>
   ZKR_ALWAYS_INLINE static Operand apply(const Operand& operand) {
      if constexpr (std::is_arithmetic_v<Operand>) {
         static_assert(std::is_floating_point_v<Operand>,
                       "sqrt is an operation of floating-point values");
         return std::sqrt(operand);
      } else {
         return lanes(operand);
      }
   }

private:
   template <typename Block>
   ZKR_ALWAYS_INLINE static Block lanes(const Block& block) {
      using Lane = std::decay_t<decltype(block[0])>;
      static_assert(std::is_floating_point_v<Lane>,
                    "sqrt is an operation of floating-point values");
      constexpr bool isDouble = std::is_same_v<Lane, double>, isFloat = std::is_same_v<Lane, float>;
      Block result;
#if defined(__AVX512F__)
      if constexpr (sizeof(Block) == 64 && (isDouble || isFloat)) {
         if constexpr (isDouble)
            return through<__m512d>(
                block, [](__m512d v) __attribute__((always_inline)) {
                   return _mm512_mask_sqrt_pd(v, 0xff, v);
                });
         else
            return through<__m512>(
                block, [](__m512 v) __attribute__((always_inline)) {
                   return _mm512_mask_sqrt_ps(v, 0xffff, v);
                });
      }
#endif
#if defined(__AVX__)
      if constexpr (sizeof(Block) == 32 && (isDouble || isFloat)) {
         if constexpr (isDouble)
            return through<__m256d>(
                block, [](__m256d v) __attribute__((always_inline)) { return _mm256_sqrt_pd(v); });
         else
            return through<__m256>(
                block, [](__m256 v) __attribute__((always_inline)) { return _mm256_sqrt_ps(v); });
      }
#endif
#if defined(__SSE2__)
      if constexpr (sizeof(Block) == 16 && (isDouble || isFloat)) {
         if constexpr (isDouble)
            return through<__m128d>(
                block, [](__m128d v) __attribute__((always_inline)) { return _mm_sqrt_pd(v); });
         else
            return through<__m128>(
                block, [](__m128 v) __attribute__((always_inline)) { return _mm_sqrt_ps(v); });
      }
#endif
      if constexpr (sizeof(Block) > 16) {
         typedef Lane Half __attribute__((vector_size(sizeof(Block) / 2)));
         Half low, high;
         __builtin_memcpy(&low, &block, sizeof low);
         __builtin_memcpy(&high, reinterpret_cast<const char*>(&block) + sizeof low, sizeof high);
         low = lanes(low);
         high = lanes(high);
         __builtin_memcpy(&result, &low, sizeof low);
         __builtin_memcpy(reinterpret_cast<char*>(&result) + sizeof low, &high, sizeof high);
      } else {
         for (int lane = 0; lane < static_cast<int>(sizeof(Block) / sizeof(Lane)); ++lane)
            result[lane] = std::sqrt(block[lane]);
      }
      return result;
   }

   template <typename Native, typename Block, typename F>
   ZKR_ALWAYS_INLINE static Block through(const Block& block, F f) {
      Native v;
      __builtin_memcpy(&v, &block, sizeof v);
      v = f(v);
      Block result;
      __builtin_memcpy(&result, &v, sizeof result);
      return result;
   }
};

} // namespace Containers
} // namespace ZKR
