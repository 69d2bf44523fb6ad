#pragma once

// The fuzz targets of arrays and vectors: load() and boundLoad() of arbitrary
// bytes into an object that starts Empty, Owning a block or Sharing one, from
// a file and from a pipe; the object's state afterwards, and a save and two
// loads of what it then holds.

#include "fuzz/harness/Check.h"
#include "fuzz/harness/Expectation.h"
#include "fuzz/harness/Media.h"
#include "library/File.h"
#include "library/Object.h"
#include "library/containers/Array.h"
#include "library/containers/Vector.h"
#include "tests/support/ObjectFileEncoder.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace fuzz {

using Array = ZKR::Containers::Array<double, ZKR::Devices::Host, int>;
using Vector = ZKR::Containers::Vector<double, ZKR::Devices::Host, int>;

inline Bytes elementBytes(const Array& array) {
   return ObjectFileEncoder::elements(array.getData(), static_cast<std::size_t>(array.getSize()));
}

enum class Start { Empty, Owning, Shared };

inline const char* toString(Start start) {
   switch (start) {
   case Start::Empty:
      return "Empty";
   case Start::Owning:
      return "Owning";
   default:
      return "Shared";
   }
}

// Element bits that no file is likely to hold by chance: signalling NaNs with
// a payload that differs per element.
inline void fillPattern(Array& array, std::uint64_t salt) {
   for (int i = 0; i < array.getSize(); ++i) {
      const std::uint64_t bits =
          0x7ff4000000000000u | ((std::uint64_t(i) * 0x9e3779b97f4a7c15u + salt) >> 13);
      std::memcpy(array.getData() + i, &bits, sizeof(bits));
   }
}

// The object that loads, in a chosen starting state, and what it held before.
// For Shared it is bound to `owner`, the other user of the block.
template <typename A>
class Subject {
public:
   Subject(Start start, int size)
       : start(start) {
      if (start == Start::Owning) {
         array.setSize(size);
         fillPattern(array, 1);
      } else if (start == Start::Shared) {
         owner.setSize(size);
         fillPattern(owner, 2);
         array.bind(owner);
         FUZZ_CHECK(array.getShareCount() == 2);
      }
      sizeBefore = array.getSize();
      dataBefore = array.getData();
      shareBefore = array.getShareCount();
      bytesBefore = elementBytes(array);
   }

   void checkUnchanged() const {
      FUZZ_CHECK(array.getSize() == sizeBefore);
      FUZZ_CHECK(array.getData() == dataBefore);
      FUZZ_CHECK(array.getShareCount() == shareBefore);
      FUZZ_CHECK(elementBytes(array) == bytesBefore);
      if (start == Start::Shared) {
         FUZZ_CHECK(owner.getData() == dataBefore);
         FUZZ_CHECK(owner.getShareCount() == 2);
      }
   }

   // After a load that returned true.
   void checkLoaded(const Expectation& e, const Bytes& input, bool bound) const {
      const Bytes loaded =
          input.substr(e.elements, static_cast<std::size_t>(e.count) * sizeof(double));
      FUZZ_CHECK(array.getSize() == e.count);
      FUZZ_CHECK(elementBytes(array) == loaded);
      if (bound && sizeBefore != 0) {
         // Read in place: the block, its users and their view of it.
         FUZZ_CHECK(array.getData() == dataBefore);
         FUZZ_CHECK(array.getShareCount() == shareBefore);
         if (start == Start::Shared)
            FUZZ_CHECK(elementBytes(owner) == loaded);
         return;
      }
      if (e.count == 0) {
         FUZZ_CHECK(array.getData() == nullptr);
         FUZZ_CHECK(array.getShareCount() == 0);
      } else {
         FUZZ_CHECK(array.getShareCount() == 1);
      }
      if (start == Start::Owning && e.count == sizeBefore)
         FUZZ_CHECK(array.getData() == dataBefore);
      if (start == Start::Shared) {
         // The share was given up; the other user keeps the old block and values.
         FUZZ_CHECK(owner.getData() == dataBefore);
         FUZZ_CHECK(owner.getShareCount() == 1);
         FUZZ_CHECK(elementBytes(owner) == bytesBefore);
         FUZZ_CHECK(array.getData() != owner.getData() || e.count == 0);
      }
   }

   // A bound load cut short inside the elements keeps the block and its size;
   // the bytes that did arrive are in it, the others are as they were.
   void checkPartlyWritten(const Expectation& e, const Bytes& input) const {
      FUZZ_CHECK(array.getSize() == sizeBefore);
      FUZZ_CHECK(array.getData() == dataBefore);
      FUZZ_CHECK(array.getShareCount() == shareBefore);
      const Bytes arrived = input.substr(e.elements);
      const Bytes now = elementBytes(array);
      FUZZ_CHECK(arrived.size() < now.size());
      FUZZ_CHECK(now.compare(0, arrived.size(), arrived) == 0);
      FUZZ_CHECK(now.compare(arrived.size(), Bytes::npos, bytesBefore, arrived.size()) == 0);
   }

   Start start;
   A array;
   A owner;
   int sizeBefore = 0;
   const double* dataBefore = nullptr;
   int shareBefore = 0;
   Bytes bytesBefore;
};

// Saves `array`, checks the bytes, loads them into a new object and bound-loads
// them back into `array` itself: both give back every bit.
template <typename A>
void checkRoundTrip(A& array) {
   const Bytes elements = elementBytes(array);
   scratchFile().assign(Bytes());
   {
      ZKR::File file;
      scratchFile().open(file);
      FUZZ_CHECK(array.save(file));
   }
   FUZZ_CHECK(scratchFile().contents() ==
              ObjectFileEncoder::file(A::getType(), array.getData(),
                                      static_cast<std::size_t>(array.getSize())));

   clearMessages();
   A fresh;
   {
      ZKR::File file;
      scratchFile().open(file);
      FUZZ_CHECK(fresh.load(file));
   }
   FUZZ_CHECK(fresh.getSize() == array.getSize());
   FUZZ_CHECK(elementBytes(fresh) == elements);

   const double* block = array.getData();
   {
      ZKR::File file;
      scratchFile().open(file);
      FUZZ_CHECK(array.boundLoad(file));
   }
   FUZZ_CHECK(array.getData() == block);
   FUZZ_CHECK(elementBytes(array) == elements);
   FUZZ_CHECK(out().text().empty() && err().text().empty());
}

// The element count that `input` claims, if its header has the shape of one
// written for `name`; -1 otherwise.
inline std::int64_t claimedCount(const Bytes& input, const std::string& name) {
   const std::size_t afterName = ObjectFileEncoder::nameOffset + name.size();
   if (input.size() < afterName + 4 ||
       input.compare(ObjectFileEncoder::nameOffset, name.size(), name) != 0)
      return -1;
   return ObjectFileEncoder::int32At(input, afterName);
}

template <typename A>
void fuzzContainer(const Bytes& input) {
   inputFile().assign(input);
   const std::string name = A::getType();

   // Owning and Shared arrays of the size the input claims, and of another
   // size. Sizes stay below what the input could fill, plus one, so that the
   // objects themselves cost little memory.
   const std::int64_t claimed = claimedCount(input, name);
   const std::int64_t limit = std::int64_t(input.size() / sizeof(double)) + 1;
   const int matching = claimed > 0 && claimed <= limit ? int(claimed) : 0;
   const int other = matching == 0 ? 3 : matching == 1 ? 2 : matching - 1;
   struct {
      Start start;
      int size;
   } const starts[] = {
       {Start::Empty, 0},         {Start::Owning, matching}, {Start::Owning, other},
       {Start::Shared, matching}, {Start::Shared, other},
   };

   for (const auto& s : starts) {
      if (s.start != Start::Empty && s.size == 0)
         continue;
      for (Medium medium : {Medium::File, Medium::Pipe}) {
         for (bool bound : {false, true}) {
            currentCase() = name + ", " + toString(s.start) + " of size " + std::to_string(s.size) +
                            ", " + (bound ? "boundLoad" : "load") + " from a " + toString(medium);
            Subject<A> subject(s.start, s.size);
            ZKR::File file;
            if (!openInput(medium, input, file))
               continue;
            // Through the root class, as a caller that holds any object would.
            ZKR::Object& object = subject.array;
            clearMessages();
            const bool result = bound ? object.boundLoad(file) : object.load(file);
            const Expectation e =
                expect(input, name, true, medium == Medium::File, bound ? s.size : -1);
            checkReport(e, result, file, medium);
            if (result)
               subject.checkLoaded(e, input, bound);
            else if (e.partlyWritten)
               subject.checkPartlyWritten(e, input);
            else
               subject.checkUnchanged();

            currentCase() += ", then saved and loaded again";
            checkRoundTrip(subject.array);
         }
      }
   }
}

} // namespace fuzz
