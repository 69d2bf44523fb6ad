#pragma once

#include <optional>
#include <string>
#include <vector>

#include "programs/vecsum-report/runs/Context.h"
#include "programs/vecsum-report/summary/Summary.h"

namespace vecsum {

// The context as the writers give it: one line a key, in the order every
// output shares, each value in words. A value that the runs do not tell has
// no text here; each writer shows it its own way (unknown, null).
class ContextLines {
public:
   struct Line {
      std::string key;
      std::optional<std::string> value;
      // Whether the text is a number (JSON writes it bare).
      bool number = false;
   };

   // The summary's context: processor, compiler, flags, label, host,
   // binary, source, runs, repetitions, taken, date, tsc_ghz,
   // ratio_runs_needed, zero_readings, slow_runs, the machine's notes, then
   // the warnings (warning_KEY, the machine's first).
   static std::vector<Line> of(const Summary& summary);

   // What the runs of a summary warn of: too few of them for the intervals
   // (warning_runs), noisy cells (warning_noisy).
   static std::vector<Line> warnings(const Summary& summary);

   // The machine's notes, and then the lines of their warnings.
   static std::vector<Line> notes(const std::vector<Context::Note>& notes);
   static std::vector<Line> noteWarnings(const std::vector<Context::Note>& notes);

   // How a text, a line or a note shows a value that is not known.
   static std::string shown(const std::optional<std::string>& value);

   // The values joined by "; "; none without any.
   static std::optional<std::string> joined(const std::vector<std::string>& values);

   // The repetition counts: one is a number, several a list.
   static Line repetitions(const std::string& key, const std::vector<long>& counts);

   // A line of text, or of a number.
   static Line text(const std::string& key, const std::optional<std::string>& value) {
      return {key, value, false};
   }
   static Line number(const std::string& key, const std::optional<std::string>& value) {
      return {key, value, true};
   }
};

} // namespace vecsum
