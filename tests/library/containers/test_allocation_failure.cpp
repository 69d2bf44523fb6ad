// When the block cannot be obtained, setSize lets the allocation failure
// through and leaves the array Empty: the old block was released first.
// The replaced operator new[] and delete[] below are a pair on malloc and
// free; with some optimisation levels g++ sees one inlined beside a call of
// the other and warns of a mismatch that is none.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
#include "library/containers/Array.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace {
bool failNextArrayAllocation = false;
}

void* operator new[](std::size_t bytes) {
   if (failNextArrayAllocation) {
      failNextArrayAllocation = false;
      throw std::bad_alloc();
   }
   if (void* block = std::malloc(bytes ? bytes : 1))
      return block;
   throw std::bad_alloc();
}

void operator delete[](void* block) noexcept {
   std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
   std::free(block);
}

namespace {

using Array = ZKR::Containers::Array<double, ZKR::Devices::Host, int>;

TEST(AllocationFailure, LeavesTheArrayEmptyAndUsable) {
   Array array(10);
   failNextArrayAllocation = true;
   EXPECT_THROW(array.setSize(20), std::bad_alloc);
   EXPECT_EQ(array.getSize(), 0);
   EXPECT_EQ(array.getData(), nullptr);
   array.setSize(5);
   EXPECT_EQ(array.getSize(), 5);
}

} // namespace
