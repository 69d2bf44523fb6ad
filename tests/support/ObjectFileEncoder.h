#pragma once

// The bytes of the library's object files, written from the file format and
// not through the library: the tests and the fuzz targets build the files
// they feed to the loaders with it, valid or broken on purpose, and compare
// what save() writes with it. A file is the magic number "ZKRMN", the length
// of the type name as a 32-bit integer in the machine's byte order, the name
// itself and, for arrays and vectors, the element count (32 bits) and the
// elements' own bytes.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace ObjectFileEncoder {

using Bytes = std::string;

inline constexpr std::size_t magicLength = 5;
// Where the type name starts: after the magic number and its length.
inline constexpr std::size_t nameOffset = magicLength + 4;

inline Bytes int32(std::int32_t value) {
   return Bytes(reinterpret_cast<const char*>(&value), sizeof(value));
}

inline Bytes float64(double value) {
   return Bytes(reinterpret_cast<const char*>(&value), sizeof(value));
}

// The in-memory image of `count` elements.
inline Bytes elements(const double* data, std::size_t count) {
   return count == 0 ? Bytes() : Bytes(reinterpret_cast<const char*>(data), count * sizeof(double));
}

// The magic number and the type name, with the length the name really has.
inline Bytes header(const std::string& name) {
   return "ZKRMN" + int32(static_cast<std::int32_t>(name.size())) + name;
}

// A whole file of an array or vector type: the header, the count and the
// elements.
inline Bytes file(const std::string& name, const double* data, std::size_t count) {
   return header(name) + int32(static_cast<std::int32_t>(count)) + elements(data, count);
}

// The 32-bit integer stored at `offset`; the caller makes sure that the four
// bytes are there.
inline std::int32_t int32At(const Bytes& bytes, std::size_t offset) {
   std::int32_t value;
   std::memcpy(&value, bytes.data() + offset, sizeof(value));
   return value;
}

} // namespace ObjectFileEncoder
