#pragma once

#include <type_traits>

#include "library/AlwaysInline.h"

namespace ZKR {
namespace Containers {

// A leaf of an expression that is one value in every element: the 2.0 of
// 2.0 * x. The blocked evaluation broadcasts it into a register once, before
// the loop.
template <typename Value>
class Scalar {
public:
   using ValueType = Value;

   ZKR_ALWAYS_INLINE explicit Scalar(const Value& value)
       : value(value) {}

   ZKR_ALWAYS_INLINE Value operator[](int) const { return value; }

   ZKR_ALWAYS_INLINE Value getValue() const { return value; }

private:
   Value value;
};

template <typename T>
struct IsScalar : std::false_type {};

template <typename Value>
struct IsScalar<Scalar<Value>> : std::true_type {};

} // namespace Containers
} // namespace ZKR
