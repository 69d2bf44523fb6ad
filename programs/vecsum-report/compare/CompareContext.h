#pragma once

#include <string>
#include <vector>

#include "programs/vecsum-report/compare/CompareFindings.h"
#include "programs/vecsum-report/compare/CompareOptions.h"
#include "programs/vecsum-report/compare/Comparison.h"
#include "programs/vecsum-report/input/Readings.h"
#include "programs/vecsum-report/output/ContextLines.h"
#include "programs/vecsum-report/runs/Context.h"

namespace vecsum {

// The context of a comparison as its writers give it, one line a key: the
// two sides, what they share and where they differ, how the runs were taken
// and paired, the test, the gate, the machine's notes; then what the runs
// warn of.
class CompareContext {
public:
   // The runs of BASE and NEW, the names they go by, and with --run what
   // the machine did while they were taken.
   struct Sides {
      const std::vector<Readings>& base;
      const std::vector<Readings>& fresh;
      const std::string (&names)[2];
      const std::vector<Context::Note>& notes;
   };

   // The lines before the warnings.
   static std::vector<ContextLines::Line> of(const CompareOptions& options, const Sides& sides,
                                             const Comparison& comparison);

   // What the runs warn of: too few for a verdict, noisy cells.
   static std::vector<ContextLines::Line> warnings(const Sides& sides,
                                                   const CompareFindings& findings);

   // What the comparison found beside the verdicts: the unsure rows, slow
   // runs, drift ("none" where it found nothing).
   static std::vector<ContextLines::Line> after(const Comparison& comparison);

   // The same lines, of what the comparison did find only: the warnings
   // among them.
   static std::vector<ContextLines::Line> found(const Comparison& comparison);

   // How many runs a side would decide the unsure rows (unsure).
   static std::string unsure(const Comparison& comparison);

   // The slow runs in one line, and what the rows are without them
   // (slow_runs).
   static std::string slowRuns(const Comparison& comparison);

   // The drifts in one line with the advice against them (drift).
   static std::string drift(const Comparison& comparison);

   // The drifts found, without advice.
   static std::string drifts(const Comparison& comparison);

   // For the headline: the rows kept from a verdict by the readings'
   // digits, and what to do; empty where none is.
   static std::string heldByDigits(const Comparison& comparison);

   // The verdicts of all the cells, "36 slower" or "30 same, 6 unsure".
   static std::string counts(const Comparison& comparison);

private:
   // The rows (the cells and the geometric mean) whose verdict is unsure.
   static std::vector<const Comparison::Row*> unsureRows(const Comparison& comparison);

   // Each key once where the sides agree, on both sides where they differ
   // or where --across names it.
   static void keys(std::vector<ContextLines::Line>& lines, const CompareOptions& options,
                    const Sides& sides);

   // The earliest and the latest date of the runs.
   static ContextLines::Line taken(const std::string& key, const std::vector<Readings>& runs);

   // Which test compared the runs, and why.
   static std::string pairing(const CompareOptions& options, const Comparison& comparison);

   // How the gate decides.
   static std::string gateMethod(const Comparison& comparison);

   // The estimate and the test in words: of pairs, or of two samples.
   static std::vector<ContextLines::Line> methods(const Comparison& comparison);
};

} // namespace vecsum
