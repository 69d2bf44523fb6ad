#pragma once

// Replaces the global allocation functions of the program that includes it
// (include it in exactly one source file) with ones that count every
// allocation and every release of a non-null block.
#include <cstdlib>
#include <new>

struct AllocationCounter {
   static inline unsigned long long allocations = 0;
   static inline unsigned long long releases = 0;

   // Not inlined: the compiler would otherwise pair the malloc() and free()
   // across the replaced operators and warn about a mismatch.
   __attribute__((noinline)) static void* allocate(std::size_t bytes) {
      ++allocations;
      if (void* block = std::malloc(bytes ? bytes : 1))
         return block;
      throw std::bad_alloc();
   }

   __attribute__((noinline)) static void release(void* block) noexcept {
      if (block == nullptr)
         return;
      ++releases;
      std::free(block);
   }

   static void* allocateOrNull(std::size_t bytes) noexcept {
      try {
         return allocate(bytes);
      } catch (const std::bad_alloc&) {
         return nullptr;
      }
   }
};

// Replacements of the global allocation functions cannot be inline; only the
// one translation unit of the preloadable library includes this header.
// NOLINTBEGIN(misc-definitions-in-headers)
void* operator new(std::size_t bytes) {
   return AllocationCounter::allocate(bytes);
}
void* operator new[](std::size_t bytes) {
   return AllocationCounter::allocate(bytes);
}
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
   return AllocationCounter::allocateOrNull(bytes);
}
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept {
   return AllocationCounter::allocateOrNull(bytes);
}
void operator delete(void* block) noexcept {
   AllocationCounter::release(block);
}
void operator delete[](void* block) noexcept {
   AllocationCounter::release(block);
}
void operator delete(void* block, std::size_t) noexcept {
   AllocationCounter::release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
   AllocationCounter::release(block);
}
// NOLINTEND(misc-definitions-in-headers)
