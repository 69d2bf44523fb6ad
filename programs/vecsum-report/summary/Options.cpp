/*
 * Turns the command line into the fields of Options and refuses combinations that make no sense
 * together. parse first registers each option with the variable it fills, then lets CommandLine
 * read the arguments, and only then checks the values against each other. The first check that
 * fails ends parse with the status of line.wrong; CommandLine::proceed tells the caller to go on.
 */
#include "programs/vecsum-report/summary/Options.h"

#include <utility>

#include "programs/common/Utf8.h"

namespace vecsum {

bool Options::goodLabel(const std::string& text) {
   return Readings::isLabel(text) && Utf8::plain(text);
}

// The complaint about `path`, or an empty string where it will do; an empty path passes, so parse
// can ask about options that were not given.
std::string Options::outputName(const std::string& option, const std::string& path) {
   if (path != "-")
      return "";
   return option + " needs a file name, not - (standard output has the summary; ./- is a "
                   "file named -)";
}

int Options::parse(int argc, char** argv) {
   CommandLine line("vecsum-report", usage);
   // The range starts at 1, which leaves runs == 0 to mean below that --run was not given.
   line.count("--run", 1, 1000000, runs);
   line.count("--repetitions", 1, 1000000000000LL, repetitions);
   line.text("--save", "a file name", save);
   line.text("--svg", "a file name", svg);
   bool json = false, markdown = false, gbenchJson = false;
   line.flag("--json", json);
   line.flag("--force", force);
   line.flag("--markdown", markdown);
   line.flag("--gbench-json", gbenchJson);
   line.text("--label", "a name", label);
   std::string acrossText;
   line.text("--across", "one or more of " + RunKeys::list() + ", separated by commas", acrossText);
   line.operands(files);
   const int status = line.parse(argc, argv);
   if (status != CommandLine::proceed)
      return status;
   for (const auto& [option, path] :
        {std::pair<const char*, const std::string*>{"--save", &save}, {"--svg", &svg}})
      if (const std::string wrong = outputName(option, *path); !wrong.empty())
         return line.wrong(wrong);
   // Asks has() rather than label.empty(), so that a label given as "" is checked too.
   if (line.has("--label") && !goodLabel(label))
      return line.wrong(std::string("--label needs ") + labelRule + ", found " +
                        Format::excerpt(label));
   if (line.has("--label") && runs == 0)
      return line.wrong("--label goes with --run");
   if (line.has("--across"))
      if (const auto wrong = RunKeys::parse(acrossText, across))
         return line.wrong("--across needs one or more of " + RunKeys::list() +
                           ", separated by commas, found " + Format::excerpt(*wrong));
   if (runs == 0 && (line.has("--save") || line.has("--repetitions")))
      return line.wrong("--save and --repetitions go with --run");
   // A --save without --run has been refused above, so --force in effect needs both.
   if (force && save.empty())
      return line.wrong("--force goes with --save");
   if (runs > 0 && !files.empty())
      return line.wrong("--run reads no FILE, found " + Format::excerpt(files.front()));
   // Each flag adds 1: --json with --markdown makes 2 and is refused, none makes 0 and leaves Tsv
   // below.
   if (json + markdown + gbenchJson > 1)
      return line.wrong("choose one of --json, --markdown and --gbench-json");
   format = json         ? OutputFormat::Json
            : markdown   ? OutputFormat::Markdown
            : gbenchJson ? OutputFormat::GbenchJson
                         : OutputFormat::Tsv;
   // Without the test for empty, two options left out would count as one file.
   if (!save.empty() && save == svg)
      return line.wrong("--save and --svg name one file, " + Format::excerpt(save));
   return CommandLine::proceed;
}

} // namespace vecsum
