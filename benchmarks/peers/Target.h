#pragma once

// The widest vectors of doubles that the build's target flags enable: what
// the limit kernel is written with and what the floor assumes.

namespace peers {

#if defined(__AVX512F__)
constexpr int VectorBits = 512;
constexpr const char* TargetName = "AVX-512";
#elif defined(__AVX2__)
constexpr int VectorBits = 256;
constexpr const char* TargetName = "AVX2";
#elif defined(__AVX__)
constexpr int VectorBits = 256;
constexpr const char* TargetName = "AVX";
#else
constexpr int VectorBits = 128;
constexpr const char* TargetName = "SSE2";
#endif
constexpr int DoublesPerVector = VectorBits / 64;

} // namespace peers
