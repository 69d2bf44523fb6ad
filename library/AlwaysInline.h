#pragma once

// Functions that the evaluation of an expression reaches, from the accessors
// of the containers to the store of the last block: inlined whatever the
// compiler's inlining settings (-fno-inline-functions included), where the
// compiler allows it. Out of line, the expression or the evaluator would have
// to be built in memory for the call, and the loop would reload the operand
// pointers from there.
#if defined(__GNUC__) || defined(__clang__)
#define ZKR_ALWAYS_INLINE __attribute__((always_inline)) inline
#else
#define ZKR_ALWAYS_INLINE inline
#endif
