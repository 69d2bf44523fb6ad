#pragma once

#include <string>
#include <vector>

#include "programs/vecsum-report/compare/Comparison.h"
#include "programs/vecsum-report/system/Exit.h"

namespace vecsum {

// The gate's answer in words (Comparison::gate finds it): its exit status,
// one line for each row that fails or cannot be judged, or the one line of
// the drift that keeps it from judging; and what the answer leaves out.
struct GateLines {
   Exit::Status status = Exit::success;
   std::vector<std::string> lines;
   std::vector<std::string> warnings;

   // The gate of `comparison` at `--fail-slower percent`.
   static GateLines of(const Comparison& comparison, double percent);

private:
   // "vectors 2, style pure c, size 515", "the geometric mean".
   static std::string rowName(const Comparison::Gate::Finding& finding);

   static std::string slower(const Comparison::Gate::Finding& finding, double percent);

   // Why the gate cannot judge a row.
   static std::string reason(const Comparison& comparison, const Comparison::Row& row);
};

} // namespace vecsum
