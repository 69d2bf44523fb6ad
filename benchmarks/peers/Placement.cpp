/*
 * Routes operator new and delete through allocate and release, and manages the slots that placed
 * blocks come from. The placement variables and the slot table are globals changed without
 * locking, so allocations must not run concurrently. The first placed allocation reserves the
 * address range; later ones fill the current slot until a buffer number repeats, then take the
 * first empty slot. Where slotBlock returns nullptr, allocate falls back to aligned_alloc, and
 * releaseSlot's result tells release which kind of block it holds.
 */
#include "benchmarks/peers/Placement.h"

#include <cstdint>
#include <cstdlib>

#include <sys/mman.h>

namespace peers {

std::size_t placementOffset = 2048;
int viewOffset = 0;
int placedWhich = -1;

namespace {
// The slots: the first at `base`, and the buffers each one holds (bit j:
// buffer j).
struct Slots {
   bool reserved = false;
   char* base = nullptr;
   unsigned held[SlotCount] = {};
   int current = -1;
};
Slots slots;

void reserveSlots() {
   // Set before mmap, so a failed reservation is not tried again and base stays null.
   slots.reserved = true;
   // One slot more, so that the first starts on a multiple of SlotBytes.
   const std::size_t length = (SlotCount + 1) * SlotBytes;
   void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE,
                  MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
   if (p == MAP_FAILED)
      return;
   const auto address = reinterpret_cast<std::uintptr_t>(p);
   // Rounds up to a multiple of SlotBytes: 0x12345000 becomes 0x20000000.
   slots.base = reinterpret_cast<char*>((address + SlotBytes - 1) / SlotBytes * SlotBytes);
}
} // namespace

char* slotBlock(int which, std::size_t bytes) {
   if (!slots.reserved)
      reserveSlots();
   if (slots.base == nullptr || bytes > SlotSpacing)
      return nullptr;
   const unsigned bit = 1u << which;
   if (slots.current < 0 || (slots.held[slots.current] & bit) != 0) {
      int free = 0;
      while (free < SlotCount && slots.held[free] != 0)
         ++free;
      if (free == SlotCount)
         return nullptr;
      slots.current = free;
   }
   slots.held[slots.current] |= bit;
   return slots.base + slots.current * SlotBytes + which * SlotSpacing;
}

bool releaseSlot(char* block) noexcept {
   if (slots.base == nullptr || block < slots.base || block >= slots.base + SlotCount * SlotBytes)
      return false;
   const auto at = static_cast<std::size_t>(block - slots.base);
   // A block 3 * SlotBytes + 2 * SlotSpacing past base clears bit 2 of slot 3; the search finds
   // that slot again once all its bits are clear.
   slots.held[at / SlotBytes] &= ~(1u << (at % SlotBytes / SlotSpacing));
   return true;
}

bool slotted() {
   return slots.base != nullptr;
}

bool asPlanned(const void* p, int which) {
   const std::size_t address = reinterpret_cast<std::uintptr_t>(p) - viewOffset * sizeof(double);
   if (slotted())
      return address % SlotBytes == which * SlotSpacing + leadOf(Offsets[which]);
   return address % Page == Offsets[which];
}

std::unique_ptr<double[]> placedBuffer(int which, int n) {
   // Must live across the new below, which reads the place it sets; the elements stay
   // uninitialised.
   const Placed place(which);
   return std::unique_ptr<double[]>(new double[n + viewOffset]);
}

std::string placeOf(const void* p) {
   const auto address = reinterpret_cast<std::uintptr_t>(p);
   // Doubles while the address allows: 1088 bytes into a page gives "1088 (64)", 1096 gives "1096
   // (8)".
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
