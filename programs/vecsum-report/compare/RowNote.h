#pragma once

#include <string>

#include "programs/vecsum-report/compare/Comparison.h"

namespace vecsum {

// A row's note in words (Comparison::Note): why its verdict is `unsure`, or
// what else it needs said; empty where there is nothing to say.
struct RowNote {
   // What to do about readings of few digits.
   static constexpr const char* exactAdvice =
       "take the runs with compare --run, or compare saved readings (--save), which are exact";

   // The note of `row`, a row of `comparison`.
   static std::string of(const Comparison& comparison, const Comparison::Row& row);

private:
   static std::string reason(const Comparison& comparison, const Comparison::Row& row);
};

} // namespace vecsum
