#pragma once

#include <cstddef>
#include <vector>

// The eager sum: every + allocates a whole new vector, zero-filled, and fills
// it with left[i] + right[i]. The length comes from the left operand; the
// right one must be at least as long.
template <typename T>
std::vector<T> operator+(std::vector<T> const& left, std::vector<T> const& right) {
   std::vector<T> result(left.size());
   const std::size_t n = left.size();
   for (std::size_t i = 0; i < n; ++i)
      result[i] = left[i] + right[i];
   return result;
}
