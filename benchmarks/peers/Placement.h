#pragma once

// Where buffers go. Every allocation through operator new (replaced in
// Placement.cpp) starts a fixed number of bytes past a 4 KiB page boundary,
// `placementOffset`, a multiple of 64, so every buffer starts on a cache line.
// The four buffers of every contender are placed alike (see Placed below): the
// result on a page boundary, a, b and c 1024, 1088 and 1152 bytes past one;
// everything else (the vector objects with their pointers and sizes, the
// contenders) 2048 bytes past one. A load that shares its address bits 0 to 11
// with a store still in flight waits for it ("4K aliasing"). With this layout,
// at sizes up to 100 no store into a result shares them with a load of the
// next repetition, neither of an operand nor of the pointer and size that the
// next repetition starts from; in longer vectors, a store shares them only
// with loads of operands 368 to 384 elements further on, more than is ever in
// flight. Left to the allocator, the layout changes from one contender to the
// next, and so would their times: by up to a factor of two at sizes 510 and
// 515, and of 1.5 at size 10.
//
// Beyond the page, the buffers of every contender also share their address
// bits 12 to 27: each contender's four lie in a slot of 256 MiB of their own
// (reserved at once, touched only where used), buffer j 64 KiB * j from the
// slot's start (and one page further for the result, whose block holds the
// block's address before it). Left to the allocator, those bits differ from
// one contender and one run to the next, and so did the times of the
// kernels whose operands fill L1 (2000 elements of two or three streams): in
// runs of the same binary, ZKR's axpy, 2-vector sum, product and dot at
// 2000 elements took 1.0 to 1.6 times the limit kernel's time, and with the
// address randomisation off (setarch -R) axpy 1.41 to 1.56 in five runs of
// five; in slots, 0.81 to 1.00 in nine runs of nine, with or without it.
// Where the slots cannot be reserved, the buffers come from the allocator
// as before (see slotted()).
//
// With a view offset of k elements (vecsum-peers --offset K), every buffer
// holds k more elements, and every contender works on the n elements from
// element k on: the same places, k elements later, so no longer on a cache
// line. operator new itself always returns cache-line-aligned blocks.

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

namespace peers {

constexpr std::size_t Page = 4096;

// The byte offset in its page of the next block allocated.
extern std::size_t placementOffset;

// The elements every contender skips at the start of each buffer.
extern int viewOffset;

// Buffer `which` of a contender (0, 1, 2: a, b, c; 3: the result): what is
// allocated through operator new while a Placed lives lands at its place.
constexpr std::size_t Offsets[4] = {1024, 1088, 1152, 0};

// The buffer placed by the Placed that lives (0 to 3), or -1.
extern int placedWhich;

class Placed {
public:
   explicit Placed(int which)
       : saved(placementOffset)
       , savedWhich(placedWhich) {
      placementOffset = Offsets[which];
      placedWhich = which;
   }
   ~Placed() {
      placementOffset = saved;
      placedWhich = savedWhich;
   }
   Placed(const Placed&) = delete;
   Placed& operator=(const Placed&) = delete;

private:
   std::size_t saved;
   int savedWhich;
};

// The slots: their size, the distance between the buffers of one, and how
// many there are (a contender needs one for its four buffers, and the
// contenders of one size are made before those of the last are gone).
constexpr std::size_t SlotBytes = std::size_t(1) << 28;
constexpr std::size_t SlotSpacing = std::size_t(1) << 16;
constexpr int SlotCount = 32;

// Bytes of a block before its buffer: at least one cache line, for the
// block's address.
constexpr std::size_t leadOf(std::size_t offset) {
   return offset >= 64 ? offset : Page + offset;
}

// The block of `bytes` bytes for buffer `which` of the slot being filled
// (the next free slot once the current one has that buffer), or nullptr
// where there is no slot for it.
char* slotBlock(int which, std::size_t bytes);
// Whether `block` is a slot's; if so, it is given back.
bool releaseSlot(char* block) noexcept;
// Whether the slots are there (reserved by the first placed allocation).
bool slotted();

// A block of `size` bytes `placementOffset` bytes past a page boundary, and
// its release: what operator new and delete do (replaced in Placement.cpp),
// inline here for the allocator of xtensor below, as a compiler may inline a
// replaced operator new defined in the same file.
inline void* allocate(std::size_t size) {
   // At least one cache line before the buffer holds the block's address.
   const std::size_t lead = leadOf(placementOffset);
   const std::size_t total = (lead + size + Page - 1) / Page * Page;
   char* block = placedWhich >= 0 ? slotBlock(placedWhich, total) : nullptr;
   if (block == nullptr)
      block = static_cast<char*>(std::aligned_alloc(Page, total));
   if (block == nullptr)
      throw std::bad_alloc();
   char* buffer = block + lead;
   reinterpret_cast<char**>(buffer)[-1] = block;
   return buffer;
}

inline void release(void* buffer) noexcept {
   if (buffer != nullptr) {
      char* block = static_cast<char**>(buffer)[-1];
      if (!releaseSlot(block))
         std::free(block);
   }
}

// A buffer of n doubles, and the view offset before them, at the place of
// buffer `which`; the n elements start at get() + viewOffset.
std::unique_ptr<double[]> placedBuffer(int which, int n);

// Where a buffer starts: its byte offset in its 4 KiB page, and its alignment
// (the largest power of two that divides its address, up to 64).
std::string placeOf(const void* p);

// Whether p, the start of buffer `which` with the view offset, is where it
// was planned: its place in the page and, in slots, in the slot.
bool asPlanned(const void* p, int which);

// For the element storage of xtensor containers: placed blocks, each with the view offset before
// the elements it hands out.
template <typename T>
struct PlacedAllocator {
   using value_type = T;
   PlacedAllocator() = default;
   template <typename U>
   PlacedAllocator(const PlacedAllocator<U>&) {}
   T* allocate(std::size_t n) {
      return static_cast<T*>(peers::allocate((n + viewOffset) * sizeof(T))) + viewOffset;
   }
   void deallocate(T* p, std::size_t) { peers::release(p - viewOffset); }
   template <typename U>
   bool operator==(const PlacedAllocator<U>&) const {
      return true;
   }
   template <typename U>
   bool operator!=(const PlacedAllocator<U>&) const {
      return false;
   }
};

} // namespace peers
