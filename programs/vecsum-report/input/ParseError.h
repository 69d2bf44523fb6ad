#pragma once

#include <string>

namespace vecsum {

// What was wrong where in an input: the file, the line (counted from 1), what
// belongs there and what is there instead.
struct ParseError {
   std::string file;
   long line = 0;
   std::string expected;
   std::string found;

   std::string message() const {
      return file + ":" + std::to_string(line) + ": expected " + expected + ", found " + found;
   }
};

} // namespace vecsum
