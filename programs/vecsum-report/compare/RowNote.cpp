/*
 * Words the note of a row for the outputs and for the gate's messages. `reason` translates the
 * kind of the note, taking numbers from the note, the row or the comparison as the kind requires.
 * `of` then puts in front how many cells the row covers, if the note counts them.
 */
#include "programs/vecsum-report/compare/RowNote.h"

#include "programs/common/Format.h"

namespace vecsum {

std::string RowNote::of(const Comparison& comparison, const Comparison::Row& row) {
   std::string why = reason(comparison, row);
   // A count of 0 means there are no left-out cells to mention, so the reason stands alone and may
   // be empty.
   if (row.note.ofCells == 0)
      return why;
   const std::string cells = "over the " + std::to_string(row.note.ofCells) + " of " +
                             std::to_string(Comparison::cellCount) +
                             " cells whose readings are all above zero";
   // Joins the two parts with a semicolon only when both exist, so the text never ends in a loose
   // separator.
   return why.empty() ? cells : cells + "; " + why;
}

std::string RowNote::reason(const Comparison& comparison, const Comparison::Row& row) {
   const Comparison::Note& note = row.note;
   // Worked out for every kind, though only some of them name a side; a side other than 0 reads as
   // NEW.
   const std::string side = note.side == 0 ? "BASE" : "NEW";
   switch (note.kind) {
   case Comparison::Note::None:
      return "";
   // Here `count` is the index of a run from 0, so 2 is told as run 3; for TooFewRuns it is the
   // number of runs and is told as it is.
   case Comparison::Note::NoCycles:
      return "no cycles in run " + std::to_string(note.count + 1) + " of " + side;
   case Comparison::Note::NoRuns:
      return side + " has no runs";
   case Comparison::Note::TooFewRuns:
      return side + " has " + std::to_string(note.count) + (note.count == 1 ? " run" : " runs") +
             "; each side needs at least " + std::to_string(Comparison::minimumRuns);
   case Comparison::Note::Unreachable:
      return std::to_string(row.baseRuns) + " and " + std::to_string(row.newRuns) +
             " runs cannot reach p <= " + Format::number(comparison.alpha()) + "; " +
             std::to_string(comparison.runsNeeded()) + " runs a side can";
   case Comparison::Note::CoarseReadings:
      return "readings of " + std::to_string(comparison.printedDigits()) +
             " digits leave the ratio open by " + Format::number(row.resolutionPercent, 2) +
             "% alone, as much as the threshold or more; " + exactAdvice;
   case Comparison::Note::WideInterval:
      return "interval wider than the threshold; smallest detectable change " +
             Format::number(row.detectablePercent, 2) + "%";
   case Comparison::Note::NoWholeCell:
      return "no cell has readings of cycles above zero in every run";
   }
   // Reached only by a value that none of the cases names; it gives the same empty text as None.
   return "";
}

} // namespace vecsum
