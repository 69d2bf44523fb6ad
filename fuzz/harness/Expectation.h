#pragma once

// What a load must do, from an independent reading of the file format: the
// outcome, the exact message where the format fixes it and where a seekable
// stream stands afterwards; and the check of one load's report against it.

#include "fuzz/harness/Check.h"
#include "fuzz/harness/Media.h"
#include "library/File.h"
#include "tests/support/ObjectFileEncoder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ios>
#include <string>

namespace fuzz {

enum class Outcome {
   Loaded,
   WrongMagic,
   WrongName,
   NegativeCount,
   SizeConflict,
   // Cut short, or a length that the rest of the file cannot hold: a line of
   // the library's own "Error: The ..." messages.
   Refused,
};

struct Expectation {
   Outcome outcome = Outcome::Refused;
   std::string message;          // the exact line, where the file format fixes it
   std::int32_t count = 0;       // Loaded: the stored element count
   std::size_t elements = 0;     // Loaded, partlyWritten: offset of the first element byte
   std::streamoff position = -1; // where a seekable stream must stand afterwards, -1: unchecked
   bool partlyWritten = false;   // Refused after reading into the array's own block
};

inline Expectation refused() {
   return Expectation{};
}

// Reads `input` as a loader must: the header for `expectedName`, then (with a
// payload) the count and the elements. `boundSize` is the current size of an
// array that bound-loads, or -1 for load. `seekable` streams refuse lengths
// that the rest of the file cannot hold before anything is read or allocated;
// others find the end by reading.
inline Expectation expect(const Bytes& input, const std::string& expectedName, bool payload,
                          bool seekable, int boundSize) {
   using ObjectFileEncoder::int32At;
   using ObjectFileEncoder::magicLength;
   using ObjectFileEncoder::nameOffset;
   const std::size_t length = input.size();
   Expectation e;
   if (std::memcmp(input.data(), "ZKRMN", std::min(length, magicLength)) != 0) {
      e.outcome = Outcome::WrongMagic;
      e.message = "Not a ZKR file (wrong magic number).\n";
      if (length >= magicLength)
         e.position = static_cast<std::streamoff>(magicLength);
      return e;
   }
   if (length < nameOffset)
      return refused();
   const std::int32_t nameLength = int32At(input, magicLength);
   if (nameLength < 0 || static_cast<std::size_t>(nameLength) > length - nameOffset)
      return refused();
   const std::size_t afterName = nameOffset + static_cast<std::size_t>(nameLength);
   const std::string stored = input.substr(nameOffset, static_cast<std::size_t>(nameLength));
   if (stored != expectedName) {
      e.outcome = Outcome::WrongName;
      e.message =
          "Given file contains instance of " + stored + " but " + expectedName + " is expected.\n";
      e.position = static_cast<std::streamoff>(afterName);
      return e;
   }
   if (!payload) {
      e.outcome = Outcome::Loaded;
      e.position = static_cast<std::streamoff>(afterName);
      return e;
   }
   if (length - afterName < 4)
      return refused();
   const std::int32_t count = int32At(input, afterName);
   if (count < 0) {
      e.outcome = Outcome::NegativeCount;
      e.message = "Error: The size " + std::to_string(count) +
                  " of the file is not a positive number or zero.\n";
      e.position = static_cast<std::streamoff>(afterName + 4);
      return e;
   }
   const std::size_t left = length - afterName - 4;
   const bool enough = std::uint64_t(count) * sizeof(double) <= left;
   if (seekable && !enough)
      return refused();
   if (boundSize > 0 && count != boundSize) {
      e.outcome = Outcome::SizeConflict;
      e.message = "Error: The current array size is not zero (" + std::to_string(boundSize) +
                  ") and it is different from the size of the array being loaded (" +
                  std::to_string(count) + "). This is not possible. Call method reset() before.\n";
      e.position = static_cast<std::streamoff>(afterName + 4);
      return e;
   }
   if (!enough) {
      e = refused();
      // A bound load reads straight into the block it already has.
      e.partlyWritten = boundSize > 0;
      e.elements = afterName + 4;
      return e;
   }
   e.outcome = Outcome::Loaded;
   e.count = count;
   e.elements = afterName + 4;
   e.position = static_cast<std::streamoff>(e.elements + std::size_t(count) * sizeof(double));
   return e;
}

// The result, the messages and the stream position of one load.
inline void checkReport(const Expectation& e, bool result, ZKR::File& file, Medium medium) {
   FUZZ_CHECK(result == (e.outcome == Outcome::Loaded));
   switch (e.outcome) {
   case Outcome::Loaded:
      FUZZ_CHECK(out().text().empty());
      FUZZ_CHECK(err().text().empty());
      break;
   case Outcome::WrongMagic:
      FUZZ_CHECK(out().text() == e.message);
      FUZZ_CHECK(err().text().empty());
      break;
   case Outcome::Refused: {
      const std::string& line = err().text();
      FUZZ_CHECK(out().text().empty());
      FUZZ_CHECK(line.rfind("Error: The ", 0) == 0);
      FUZZ_CHECK(line.size() >= 2 && line.compare(line.size() - 2, 2, ".\n") == 0);
      FUZZ_CHECK(line.find('\n') == line.size() - 1);
      break;
   }
   default:
      FUZZ_CHECK(out().text().empty());
      FUZZ_CHECK(err().text() == e.message);
   }
   if (medium == Medium::File && e.position >= 0)
      FUZZ_CHECK(file.tellg() == std::streampos(e.position));
}

} // namespace fuzz
