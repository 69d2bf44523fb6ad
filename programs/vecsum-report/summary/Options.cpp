#include "programs/vecsum-report/summary/Options.h"

namespace vecsum {

int Options::parse(int argc, char** argv) {
   CommandLine line("vecsum-report", usage);
   line.count("--run", 1, 1000000, runs);
   line.count("--repetitions", 1, 1000000000000LL, repetitions);
   line.text("--save", "a file name", save);
   line.text("--svg", "a file name", svg);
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
   if (line.has("--label") && !Readings::isLabel(label))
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
   if (force && save.empty())
      return line.wrong("--force goes with --save");
   if (runs > 0 && !files.empty())
      return line.wrong("--run reads no FILE, found " + Format::excerpt(files.front()));
   if (json + markdown + gbenchJson > 1)
      return line.wrong("choose one of --json, --markdown and --gbench-json");
   if (!save.empty() && save == svg)
      return line.wrong("--save and --svg name one file, " + Format::excerpt(save));
   return CommandLine::proceed;
}

} // namespace vecsum
