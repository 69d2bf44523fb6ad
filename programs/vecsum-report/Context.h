#pragma once

#include <ctime>
#include <fstream>
#include <string>

#include "programs/common/Format.h"

// The build passes the compiler and the flags that every program of this
// project is compiled with.
#ifndef VECSUM_COMPILER
#define VECSUM_COMPILER ""
#endif
#ifndef VECSUM_FLAGS
#define VECSUM_FLAGS ""
#endif

namespace vecsum {
namespace {

// Where this process runs and how it was built.
class Context {
public:
   // The "model name" of the first processor in /proc/cpuinfo; empty when
   // there is none.
   static std::string processor() {
      std::ifstream cpuinfo("/proc/cpuinfo");
      std::string line;
      while (std::getline(cpuinfo, line)) {
         if (line.compare(0, 10, "model name") != 0)
            continue;
         const std::string::size_type colon = line.find(':');
         if (colon == std::string::npos)
            continue;
         const std::string::size_type begin = line.find_first_not_of(" \t", colon + 1);
         return begin == std::string::npos ? "" : line.substr(begin);
      }
      return "";
   }

   // Compiler identification and version, as the build system found them.
   static std::string compiler() { return VECSUM_COMPILER; }

   // The compile options, with runs of spaces made single.
   static std::string flags() {
      std::string result;
      for (const char c : std::string(VECSUM_FLAGS)) {
         if (c == ' ' && (result.empty() || result.back() == ' '))
            continue;
         result += c;
      }
      if (!result.empty() && result.back() == ' ')
         result.pop_back();
      return result;
   }

   static std::string now() { return Format::isoDate(std::time(nullptr)); }
};

} // namespace
} // namespace vecsum
