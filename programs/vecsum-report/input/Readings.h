#pragma once

#include <string>

#include "programs/common/Layout.h"

namespace vecsum {
namespace {

// The 72 readings of one run of the benchmark, the repetition count behind
// each of them and where they come from.
struct Readings {
   BenchmarkResults results{};
   long repetitions = Layout::defaultRepetitions;
   std::string processor;
   std::string compiler;
   std::string flags;
   // When the run was taken (UTC, ISO 8601); empty when not known.
   std::string taken;

   // True when both runs come from the same machine, build and session.
   bool sameOrigin(const Readings& other) const {
      return repetitions == other.repetitions && processor == other.processor &&
             compiler == other.compiler && flags == other.flags && taken == other.taken;
   }
};

} // namespace
} // namespace vecsum
