#include "benchmarks/peers/Placement.h"

#include <cstdint>
#include <cstdlib>

namespace peers {

std::size_t placementOffset = 2048;
int viewOffset = 0;

std::unique_ptr<double[]> placedBuffer(int which, int n) {
   const Placed place(which);
   return std::unique_ptr<double[]>(new double[n + viewOffset]);
}

std::string placeOf(const void* p) {
   const auto address = reinterpret_cast<std::uintptr_t>(p);
   int alignment = 1;
   while (alignment < 64 && address % (2 * alignment) == 0)
      alignment *= 2;
   return std::to_string(address % Page) + " (" + std::to_string(alignment) + ")";
}

} // namespace peers

void* operator new(std::size_t size) {
   return peers::allocate(size);
}
void* operator new[](std::size_t size) {
   return peers::allocate(size);
}
void operator delete(void* buffer) noexcept {
   peers::release(buffer);
}
void operator delete[](void* buffer) noexcept {
   peers::release(buffer);
}
void operator delete(void* buffer, std::size_t) noexcept {
   peers::release(buffer);
}
void operator delete[](void* buffer, std::size_t) noexcept {
   peers::release(buffer);
}
