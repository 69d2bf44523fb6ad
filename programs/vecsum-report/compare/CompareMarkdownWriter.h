#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "programs/vecsum-report/compare/CompareFindings.h"
#include "programs/vecsum-report/compare/Comparison.h"
#include "programs/vecsum-report/output/ContextLines.h"
#include "programs/vecsum-report/summary/Precision.h"
#include "programs/vecsum-report/summary/Summary.h"

namespace vecsum {

// A comparison as GitHub-flavoured Markdown, to be pasted into a review: the
// count of slower cells and the geometric mean first, then cell, base, new,
// ratio with interval and verdict per cell, then the context and the
// warnings as a short list.
class CompareMarkdownWriter {
public:
   // `findings`: too few runs and noisy cells; `context`: the lines of the
   // context, what the machine did and the warnings (warning_KEY) among
   // them; `found`: what the comparison found beside the verdicts (the
   // unsure rows, slow runs, drift; CompareContext::found), as warnings.
   static void write(std::ostream& out, const Comparison& comparison,
                     const CompareFindings& findings,
                     const std::vector<ContextLines::Line>& context, double confidence,
                     const std::vector<ContextLines::Line>& found = {});

private:
   static void row(std::ostream& out, const Comparison& comparison, const std::string& name,
                   const Comparison::Row& row);
};

} // namespace vecsum
