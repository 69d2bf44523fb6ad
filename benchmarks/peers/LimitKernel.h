#pragma once

#include "benchmarks/peers/Target.h"

namespace peers {

// The name of the limit kernel in the tables: the instructions of the build.
#if defined(__AVX512F__)
constexpr const char* LimitKernelName = "AVX-512 kernel";
#elif defined(__AVX2__)
constexpr const char* LimitKernelName = "AVX2 kernel";
#elif defined(__AVX__)
constexpr const char* LimitKernelName = "AVX kernel";
#else
constexpr const char* LimitKernelName = "SSE2 kernel";
#endif

} // namespace peers
