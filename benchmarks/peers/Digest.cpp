#include "benchmarks/peers/Digest.h"

#include "benchmarks/peers/Contender.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace peers {

namespace {
// splitmix64: a fixed sequence of 64-bit words.
std::uint64_t next(std::uint64_t& state) {
   std::uint64_t z = (state += 0x9e3779b97f4a7c15u);
   z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
   z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
   return z ^ (z >> 31);
}

// A double of either sign, 53 random bits of mantissa, magnitude 2^-30 to 2^30.
double operand(std::uint64_t& state) {
   const std::uint64_t bits = next(state);
   const double mantissa = static_cast<double>(bits >> 11) * 0x1p-53; // [0, 1)
   const int exponent = static_cast<int>(next(state) % 61) - 30;
   return std::ldexp(bits & 1 ? -mantissa : mantissa, exponent);
}

void hash(std::uint64_t& h, double value) {
   unsigned char bytes[sizeof value];
   std::memcpy(bytes, &value, sizeof value);
   for (unsigned char byte : bytes) {
      h ^= byte;
      h *= 0x100000001b3u;
   }
}

bool sameBits(double x, double y) {
   return std::memcmp(&x, &y, sizeof x) == 0;
}

// The order of docs/library.md: the terms x[i] (or x[i] * y[i]) into 32
// partials, then p[j] = p[j] + p[j + h] for h = 16, 8, 4, 2, 1.
double inOrder(const double* x, const double* y, int n) {
   constexpr int P = 32;
   double p[P] = {};
   for (int i = 0; i < n; ++i)
      p[i % P] = p[i % P] + (y != nullptr ? x[i] * y[i] : x[i]);
   for (int h = P / 2; h >= 1; h /= 2)
      for (int j = 0; j < h; ++j)
         p[j] = p[j] + p[j + h];
   return p[0];
}
} // namespace

ReductionBits reductionBits() {
   constexpr int Largest = 5000, Offsets = 8;
   std::uint64_t state = 20261226;
   // One cache line of room before each operand's offset.
   std::vector<double> x(Largest + Offsets + 8), y(Largest + Offsets + 8);
   for (double& v : x)
      v = operand(state);
   for (double& v : y)
      v = operand(state);
   // Cache-line starts within the two vectors.
   auto line = [](std::vector<double>& v) {
      double* p = v.data();
      while (reinterpret_cast<std::uintptr_t>(p) % 64 != 0)
         ++p;
      return p;
   };
   double* const xs = line(x);
   double* const ys = line(y);

   std::vector<int> sizes;
   for (int n = 0; n <= 300; ++n)
      sizes.push_back(n);
   for (int n : Sizes)
      if (n > 300)
         sizes.push_back(n);

   ReductionBits bits;
   bits.sum = bits.dot = 0xcbf29ce484222325u;
   for (int n : sizes)
      for (int offset = 0; offset < Offsets; ++offset) {
         // y at another offset than x, so that the two are not always
         // aligned alike.
         const double* px = xs + offset;
         const double* py = ys + (offset * 3) % Offsets;
         const ZkrReductions r = zkrReduce(px, py, n);
         hash(bits.sum, r.sum);
         hash(bits.dot, r.dot);
         bits.dotNotSumOfProduct += !sameBits(r.dot, r.sumOfProduct);
         bits.notInOrder +=
             !sameBits(r.sum, inOrder(px, nullptr, n)) || !sameBits(r.dot, inOrder(px, py, n));
         ++bits.cases;
      }
   return bits;
}

} // namespace peers
