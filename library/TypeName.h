#pragma once

#include <string>

namespace ZKR {

// The name under which a template argument appears in a type name. Basic types
// are listed here; any other class (a device, say) names itself through a
// static getType().
template <typename T>
struct TypeName {
   static std::string get() { return T::getType(); }
};

template <>
struct TypeName<double> {
   static std::string get() { return "double"; }
};

template <>
struct TypeName<float> {
   static std::string get() { return "float"; }
};

template <>
struct TypeName<int> {
   static std::string get() { return "int"; }
};

template <>
struct TypeName<long int> {
   static std::string get() { return "long int"; }
};

} // namespace ZKR
