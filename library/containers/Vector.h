#pragma once

#include <string>

#include "library/TypeName.h"
#include "library/containers/Array.h"

namespace ZKR {
namespace Containers {

// A numeric vector: an Array that is stored and loaded under a type name of
// its own, so that array files and vector files are not interchangeable.
template <typename Value, typename Device = Devices::Host, typename Index = int>
class Vector : public Array<Value, Device, Index> {
public:
   Vector() = default;

   explicit Vector(Index size)
       : Array<Value, Device, Index>(size) {}

   // Not copyable, as arrays are not; a move hands the block over and leaves
   // the source Empty (see Array).
   Vector(Vector&&) noexcept = default;
   Vector& operator=(Vector&&) noexcept = default;

   static std::string getType() {
      return "Containers::Vector< " + TypeName<Value>::get() + ", " + TypeName<Device>::get() +
             ", " + TypeName<Index>::get() + " >";
   }

   std::string getTypeVirtual() const override { return getType(); }

   std::string getSerializationTypeVirtual() const override { return getType(); }
};

} // namespace Containers
} // namespace ZKR
