/*
 * Turns the arguments of the compare command into checked settings. The parser first fills the
 * fields bound to each option; then come the checks that need more than one option or a value's
 * wording, and last those of the chosen mode, taking runs itself or reading two saved inputs. The
 * first failed check ends the parse with the status of its message, so the fields are fit for use
 * only after CommandLine::proceed.
 */
#include "programs/vecsum-report/compare/CompareOptions.h"

#include "programs/vecsum-report/compare/Comparison.h"

namespace vecsum {

int CompareOptions::parse(int argc, char** argv) {
   // Each option is bound to its variable before line.parse() runs, which is what fills them. An
   // option that isn't given leaves its field at the default from the header.
   CommandLine line("vecsum-report compare", usage);
   std::string acrossText;
   line.decimal("--threshold", 0, 100, threshold);
   line.decimal("--alpha", 0.0001, 0.5, alpha);
   line.decimal("--fail-slower", 0, 1000, failSlower);
   bool json = false, markdown = false;
   line.flag("--json", json);
   line.flag("--markdown", markdown);
   line.flag("--allow-drift", allowDrift);
   line.text("--svg", "a file name", svg);
   line.text("--across", "one or more of " + RunKeys::list() + ", separated by commas", acrossText);
   line.count("--run", 1, 1000, runs);
   line.count("--repetitions", 1, 1000000000000LL, repetitions);
   line.text("--base", "a program", baseProgram);
   line.text("--new", "a program", newProgram);
   line.text("--save-base", "a file name", saveBase);
   line.text("--save-new", "a file name", saveNew);
   line.flag("--force", force);
   line.decimal("--time-limit", 0.1, 1000000, timeLimit);
   line.text("--base-label", "a name", baseLabel);
   line.text("--new-label", "a name", newLabel);
   line.operands(inputs);
   const int status = line.parse(argc, argv);
   if (status != CommandLine::proceed)
      return status;
   if (json && markdown)
      return line.wrong("choose one of --json and --markdown");
   // At most one of the two flags is set here, so the order of the tests doesn't matter; with
   // neither, the output is TSV.
   format = json ? OutputFormat::Json : markdown ? OutputFormat::Markdown : OutputFormat::Tsv;
   if (line.has("--across"))
      if (const auto wrong = RunKeys::parse(acrossText, across))
         return line.wrong("--across needs one or more of " + RunKeys::list() +
                           ", separated by commas, found " + Format::excerpt(*wrong));
   // Checked whether given or not: an option left out passes its empty default, which outputName
   // has to accept.
   for (const auto& [option, path] :
        {std::pair<const char*, const std::string*>{"--save-base", &saveBase},
         {"--save-new", &saveNew},
         {"--svg", &svg}})
      if (const std::string wrong = Options::outputName(option, *path); !wrong.empty())
         return line.wrong(wrong);
   // Here only labels that were given are checked, so an empty one from the command line is judged
   // too, while the empty default is not.
   for (const auto& [option, label] :
        {std::pair<const char*, const std::string*>{"--base-label", &baseLabel},
         {"--new-label", &newLabel}})
      if (line.has(option) && !Options::goodLabel(*label))
         return line.wrong(std::string(option) + " needs " + Options::labelRule + ", found " +
                           Format::excerpt(*label));
   // --run accepts 1 to 1000 and `runs` starts at 0, so a positive count means that --run was
   // given.
   return runs > 0 ? checkRun(line) : checkInputs(line);
}

int CompareOptions::checkRun(CommandLine& line) const {
   if (baseProgram.empty() || newProgram.empty())
      return line.wrong("--run needs --base PROGRAM and --new PROGRAM");
   if (!inputs.empty())
      return line.wrong("--run reads no BASE or NEW, found " + Format::excerpt(inputs[0]));
   // Fewer runs can never tell a difference, nor pass the gate: refused
   // before any runs.
   if (const std::size_t needed =
           std::max<std::size_t>(RunChecks::fewestRuns, MannWhitney::runsNeeded(alpha));
       static_cast<std::size_t>(runs) < needed)
      return line.wrong("--run " + std::to_string(runs) +
                        " is too few: a verdict needs at "
                        "least " +
                        std::to_string(needed) + " runs a side at --alpha " +
                        Format::number(alpha));
   // The gate splits alpha over its rows, so its bounds are stricter than a single verdict's and
   // may need more runs: alpha 0.05 over 37 rows leaves about 0.00135 for each. A negative
   // failSlower means no gate, and the check is skipped.
   if (const std::size_t needed = Comparison::gateRunsFor(alpha);
       failSlower >= 0 && static_cast<std::size_t>(runs) < needed)
      return line.wrong("--run " + std::to_string(runs) +
                        " is too few for --fail-slower: the gate needs at least " +
                        std::to_string(needed) + " runs a side at --alpha " +
                        Format::number(alpha) + " (its bounds are at confidence 1 - alpha / " +
                        std::to_string(Comparison::gateRows) + ")");
   // Each pair is compared once, as text: 0 with 1, 0 with 2, 1 with 2. Empty names are passed
   // over, since two outputs that weren't asked for would otherwise count as one file.
   const std::string* const files[] = {&saveBase, &saveNew, &svg};
   const char* const names[] = {"--save-base", "--save-new", "--svg"};
   for (int i = 0; i < 3; ++i)
      for (int j = i + 1; j < 3; ++j)
         if (!files[i]->empty() && *files[i] == *files[j])
            return line.wrong(std::string(names[i]) + " and " + names[j] + " name one file, " +
                              Format::excerpt(*files[i]));
   return CommandLine::proceed;
}

int CompareOptions::checkInputs(CommandLine& line) const {
   // Asks whether the option was given, not what its value is, so one that repeats the default is
   // refused as well.
   for (const char* option : {"--base", "--new", "--repetitions", "--save-base", "--save-new",
                              "--force", "--time-limit", "--base-label", "--new-label"})
      if (line.has(option))
         return line.wrong(std::string(option) + " goes with --run");
   if (inputs.size() != 2)
      return line.wrong("compare needs two inputs, BASE and NEW, found " +
                        std::to_string(inputs.size()));
   // Standard input can be read only once, so it can serve one side but not both.
   if (inputs[0] == "-" && inputs[1] == "-")
      return line.wrong("BASE and NEW cannot both be standard input (-)");
   return CommandLine::proceed;
}

} // namespace vecsum
