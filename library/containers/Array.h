#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "library/AlwaysInline.h"
#include "library/File.h"
#include "library/Object.h"
#include "library/TypeName.h"
#include "library/devices/Host.h"
#include "library/devices/MIC.h"

namespace ZKR {
namespace Containers {

// Owning, heap-backed one-dimensional array of exactly getSize() elements.
//
// States: Empty (no block), Owning (a block of its own, storage == data) and
// Shared (a block used by several arrays, counted in *shareCounter). The block
// is always freed through `storage`, by its last user. Arrays are not
// copyable: two copies would free one block. bind() shares a block instead,
// and a move hands the block (and its share, if any) over to another array.
template <typename Value, typename Device = Devices::Host, typename Index = int>
class Array : public Object {
public:
   Array() = default;

   explicit Array(Index size) { setSize(size); }

   Array(const Array&) = delete;
   Array& operator=(const Array&) = delete;

   // Takes over the block of `source` and its place among the users of the
   // block, if it is shared; `source` is left Empty. Nothing is allocated,
   // freed or counted anew.
   Array(Array&& source) noexcept { take(source); }

   // Lets go of this array's own block first, as releaseData() does (a shared
   // block is freed only if this array was its last user), then takes over
   // the block of `source`, which is left Empty. Moving an array into itself
   // changes nothing.
   Array& operator=(Array&& source) noexcept {
      if (&source != this) {
         releaseData();
         take(source);
      }
      return *this;
   }

   ~Array() override { releaseData(); }

   static std::string getType() {
      return "Containers::Array< " + TypeName<Value>::get() + ", " + TypeName<Device>::get() +
             ", " + TypeName<Index>::get() + " >";
   }

   std::string getTypeVirtual() const override { return getType(); }

   std::string getSerializationTypeVirtual() const override { return getType(); }

   // Gives the array exactly `size` uninitialised elements. An array that owns
   // a block of that size alone keeps it, contents included; any other array
   // lets go of its block first. A size of 0 or less leaves it Empty. If the
   // allocation throws, the array is Empty.
   void setSize(Index size) {
      if (size == this->size && storage != nullptr && shareCounter == nullptr)
         return;
      releaseData();
      if (size > 0) {
         Value* block = new Value[static_cast<std::size_t>(size)];
         data = block;
         storage = block;
         this->size = size;
      }
   }

   // Lets go of the elements: frees the block, or gives up this array's share
   // of it, and leaves the array Empty.
   void releaseData() const {
      if (shareCounter != nullptr) {
         if (--*shareCounter == 0) {
            delete[] storage;
            delete shareCounter;
         }
      } else {
         delete[] storage;
      }
      size = 0;
      data = nullptr;
      storage = nullptr;
      shareCounter = nullptr;
   }

   void reset() { releaseData(); }

   // Makes this array a further user of `source`'s block (both become Shared).
   // The elements are not copied; whatever either array writes, both see.
   void bind(const Array& source) {
      if (&source == this)
         return;
      releaseData();
      if (source.storage == nullptr)
         return;
      if (source.shareCounter == nullptr)
         source.shareCounter = new int(1);
      ++*source.shareCounter;
      size = source.size;
      data = source.data;
      storage = source.storage;
      shareCounter = source.shareCounter;
   }

   ZKR_ALWAYS_INLINE Index getSize() const { return size; }

   ZKR_ALWAYS_INLINE Value* getData() { return data; }

   ZKR_ALWAYS_INLINE const Value* getData() const { return data; }

   // Users of this array's block, 0 when it has none; 1 for a block of its own.
   int getShareCount() const {
      if (shareCounter != nullptr)
         return *shareCounter;
      return storage != nullptr ? 1 : 0;
   }

   // Header, the element count, then the elements as one block of raw bytes.
   // False, after a message on standard error, when the file cannot take them
   // (see Object::save).
   bool save(File& file) const override {
      if (!writeHeader(file))
         return false;
      const std::int32_t count = static_cast<std::int32_t>(size);
      file.write(reinterpret_cast<const char*>(&count), sizeof(count));
      if (size != 0)
         file.write(reinterpret_cast<const char*>(data), byteCount(size));
      return finishWriting(file);
   }

   // Replaces the storage where needed: an array that owns a block of the
   // stored size alone reads into it, any other gets a fresh block.
   bool load(File& file) override {
      Index count = 0;
      bool sized = false;
      if (!loadHeader(file) || !loadCount(file, count, sized))
         return false;
      return loadInto(file, count, sized);
   }

   // Keeps the storage of a non-empty array and then accepts only its own size;
   // an Empty array loads as load() does.
   bool boundLoad(File& file) override {
      Index count = 0;
      bool sized = false;
      if (!loadHeader(file) || !loadCount(file, count, sized))
         return false;
      if (size == 0)
         return loadInto(file, count, sized);
      if (count != size) {
         std::cerr << "Error: The current array size is not zero (" << size
                   << ") and it is different from the size of "
                   << "the array being loaded (" << count
                   << "). This is not possible. Call method reset() before." << std::endl;
         return false;
      }
      // A short read leaves the elements that did arrive in place and the
      // others as they were: the block may be shared, so it is not released.
      return readElements(file, data, count);
   }

protected:
   static std::streamsize byteCount(Index count) {
      return static_cast<std::streamsize>(count) * static_cast<std::streamsize>(sizeof(Value));
   }

   // Reads the element count and checks it against what the file can hold, so
   // that nothing is allocated for elements that are not there. `sized` tells
   // whether the stream knew its length.
   static bool loadCount(File& file, Index& count, bool& sized) {
      std::int32_t stored = 0;
      if (!readExactly(file, &stored, sizeof(stored), "the element count"))
         return false;
      if (stored < 0) {
         std::cerr << "Error: The size " << stored
                   << " of the file is not a positive number or zero." << std::endl;
         return false;
      }
      count = static_cast<Index>(stored);
      const std::streamoff left = file.bytesLeft();
      sized = left >= 0;
      if (sized && byteCount(count) > left) {
         std::cerr << "Error: The file holds " << left << " bytes of elements, but "
                   << byteCount(count) << " are needed for " << count << " elements." << std::endl;
         return false;
      }
      return true;
   }

   bool loadInto(File& file, Index count, bool sized) {
      if (!sized && count > 0)
         return loadFromUnsizedStream(file, count);
      setSize(count);
      if (count == 0 || readElements(file, data, count))
         return true;
      // Elements that were not read have no defined value: drop them all.
      releaseData();
      return false;
   }

   static bool readElements(File& file, Value* target, Index count) {
      return readExactly(file, target, byteCount(count), "the elements");
   }

private:
   // Moves the four fields of `source` into this Empty array and leaves
   // `source` Empty.
   void take(const Array& source) noexcept {
      size = source.size;
      data = source.data;
      storage = source.storage;
      shareCounter = source.shareCounter;
      source.size = 0;
      source.data = nullptr;
      source.storage = nullptr;
      source.shareCounter = nullptr;
   }

   // A stream of unknown length: read into a buffer that grows only as bytes
   // actually arrive, then take the elements over.
   bool loadFromUnsizedStream(File& file, Index count) {
      constexpr std::streamsize chunk = std::streamsize(1) << 20;
      const std::streamsize total = byteCount(count);
      std::vector<char> bytes;
      while (static_cast<std::streamsize>(bytes.size()) < total) {
         const std::streamsize part =
             std::min(chunk, total - static_cast<std::streamsize>(bytes.size()));
         const std::size_t old = bytes.size();
         bytes.resize(old + static_cast<std::size_t>(part));
         if (!readExactly(file, bytes.data() + old, part, "the elements"))
            return false;
      }
      setSize(count);
      std::memcpy(static_cast<void*>(data), bytes.data(), bytes.size());
      return true;
   }

   mutable Index size = 0;
   mutable Value* data = nullptr;
   mutable Value* storage = nullptr;
   mutable int* shareCounter = nullptr;
};

} // namespace Containers
} // namespace ZKR
