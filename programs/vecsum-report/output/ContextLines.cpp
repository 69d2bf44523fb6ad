/*
 * Turns a summary's context and findings into one ordered list of keyed lines that the writers can
 * share. The fixed lines come first, then the machine's notes, their warnings, and the warnings
 * drawn from the runs themselves. A value that is not known stays an empty optional in the fixed
 * lines, so that each writer can choose how to show it, while notes are put into words here. All
 * functions only read the summary and build new lines.
 */
#include "programs/vecsum-report/output/ContextLines.h"

#include <string>

#include "programs/common/Cell.h"
#include "programs/common/Format.h"

namespace vecsum {

namespace {

// Run indexes count from 0 and are shown from 1: index 2 with one cell gives "run 3 in 1 cell".
// Without entries the text is "none", which is a known value and not a missing one.
std::string zeroReadings(const SummaryContext& context) {
   std::string text;
   for (const SummaryContext::ZeroReadings& zero : context.zeroReadings)
      text += (text.empty() ? "" : "; ") + std::string("run ") + std::to_string(zero.run + 1) +
              " in " + std::to_string(zero.cells) + (zero.cells == 1 ? " cell" : " cells");
   return text.empty() ? "none" : text;
}

std::string slowRuns(const SummaryContext& context) {
   std::string text;
   for (const SummaryContext::SlowRun& slow : context.slowRuns)
      text += (text.empty() ? "" : "; ") + std::string("run ") + std::to_string(slow.run + 1) +
              (slow.taken ? " (taken " + *slow.taken + ")" : "") + " is slower in all cells by " +
              Format::number(slow.percent, 3) + "%";
   // This return comes first so that the explanation below follows only a list that names some
   // run.
   if (text.empty())
      return "none";
   return text + "; its medians and extremes count it, the per-run style ratios pair the styles "
                 "within each run and cancel it";
}

} // namespace

std::vector<ContextLines::Line> ContextLines::of(const Summary& summary) {
   const SummaryContext& context = summary.context();
   std::vector<Line> lines = {
       text("processor", joined(context.processor)),
       text("compiler", joined(context.compiler)),
       text("flags", joined(context.flags)),
       text("label", joined(context.label)),
       text("host", joined(context.host)),
       text("binary", joined(context.binary)),
       text("source", joined(context.source)),
       number("runs", std::to_string(context.runs)),
       repetitions("repetitions", context.repetitions),
       text("taken", joined(context.taken)),
       text("date", context.date),
       number("tsc_ghz", context.tscGhz ? std::optional<std::string>(
                                              summary.number(*context.tscGhz, Summary::tscDigits))
                                        : std::nullopt),
       number("ratio_runs_needed", std::to_string(context.ratioRunsNeeded)),
       text("zero_readings", zeroReadings(context)),
       text("slow_runs", slowRuns(context))};
   // The order of this list is the order of the output: notes, the machine's warnings, then those
   // of the runs.
   for (const std::vector<Line>& more :
        {notes(context.notes), noteWarnings(context.notes), warnings(summary)})
      lines.insert(lines.end(), more.begin(), more.end());
   return lines;
}

std::vector<ContextLines::Line> ContextLines::warnings(const Summary& summary) {
   const Findings& found = summary.findings();
   std::vector<Line> lines;
   const std::size_t runs = summary.runCount();
   // A runsNeeded of 0 means there is nothing to warn of, and the line is left out.
   if (found.runsNeeded > 0)
      lines.push_back(text("warning_runs", std::to_string(runs) + (runs == 1 ? " run" : " runs") +
                                               ": the style ratios have an interval from " +
                                               std::to_string(found.runsNeeded) + " runs on"));
   if (const std::size_t noisy = found.noisy.size(); noisy > 0)
      lines.push_back(text("warning_noisy",
                           std::to_string(noisy) + " of " + std::to_string(Cell::count) +
                               " cells are noisy: their cycles per element stray by more than " +
                               Format::number(Summary::noisyPercent) +
                               "% from the median (noise_pct)"));
   return lines;
}

std::vector<ContextLines::Line> ContextLines::notes(const std::vector<Context::Note>& notes) {
   // A note is words either way: the value that the machine does not tell
   // is shown as such in every output.
   std::vector<Line> lines;
   for (const Context::Note& note : notes)
      lines.push_back(text(note.key, shown(note.value)));
   return lines;
}

std::vector<ContextLines::Line>
ContextLines::noteWarnings(const std::vector<Context::Note>& notes) {
   std::vector<Line> lines;
   // A note without a warning adds no line; one with the key "x" would add "warning_x".
   for (const Context::Note& note : notes)
      if (!note.warning.empty())
         lines.push_back(text("warning_" + note.key, note.warning));
   return lines;
}

std::string ContextLines::shown(const std::optional<std::string>& value) {
   return value.value_or("unknown");
}

// No values at all give no text, whereas a single empty string gives an empty text, which counts
// as known.
std::optional<std::string> ContextLines::joined(const std::vector<std::string>& values) {
   if (values.empty())
      return std::nullopt;
   std::string text;
   for (const std::string& value : values)
      text += (text.empty() ? "" : "; ") + value;
   return text;
}

ContextLines::Line ContextLines::repetitions(const std::string& key,
                                             const std::vector<long>& counts) {
   std::vector<std::string> texts;
   for (const long count : counts)
      texts.push_back(std::to_string(count));
   // Only a single count is marked as a number: 1000 alone can stand bare in JSON, but "1000;
   // 2000" has to be quoted. Without counts the line has no value.
   return {key, joined(texts), counts.size() == 1};
}

} // namespace vecsum
