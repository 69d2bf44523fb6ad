// The machine's notes of runs taken here (Context::stability): what makes
// readings unsteady, read from a tree laid out as /sys and /proc, and the
// summary of runs taken here naming them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "programs/vecsum-report/output/ContextLines.h"
#include "programs/vecsum-report/runs/Context.h"
#include "programs/vecsum-report/summary/Summary.h"
#include "tests/programs/vecsum-report/Samples.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ScratchDirectory.h"

namespace {

using namespace vecsum;

// Each case builds a scratch tree holding only the files it lists, passes its root to
// Context::stability and checks the notes by position. A file left out is a case of its own: the
// note is still there, without a value but with a warning. Of the pinned note only the key is
// checked, as no file in the tree decides it.
TEST(VecsumCompareContext, WhatMakesReadingsUnsteadyIsNamed) {
   struct Case {
      const char* name;
      std::vector<std::pair<std::string, std::string>> files;
      std::vector<std::string> values; // governor, boost, load
      std::vector<bool> warnings;      // governor, boost, load
   };
   const std::string cpu = "sys/devices/system/cpu/";
   // The governors come back in another order than the processors: cpu0 has powersave and cpu12
   // performance, yet "performance; powersave" is expected. no_turbo counts the other way round
   // from boost: 1 there means boost is off, 0 that it is on.
   const Case cases[] = {
       {"nothing known", {}, {"unknown", "unknown", "unknown"}, {true, true, true}},
       {"steady",
        {{cpu + "cpu0/cpufreq/scaling_governor", "performance\n"},
         {cpu + "cpu1/cpufreq/scaling_governor", "performance\n"},
         {cpu + "cpufreq/boost", "0\n"},
         {"proc/loadavg", "0.20 0.10 0.05 1/100 999\n"}},
        {"performance", "off", "0.2 (1-minute average) on "},
        {false, false, false}},
       {"unsteady",
        {{cpu + "cpu0/cpufreq/scaling_governor", "powersave\n"},
         {cpu + "cpu12/cpufreq/scaling_governor", "performance\n"},
         {cpu + "cpufreq/boost", "1\n"},
         {"proc/loadavg", "3.50 2.00 1.00 4/100 999\n"}},
        {"performance; powersave", "on", "3.5 (1-minute average) on "},
        {true, true, true}},
       {"intel_pstate without turbo",
        {{cpu + "intel_pstate/no_turbo", "1\n"}},
        {"unknown", "off", "unknown"},
        {true, false, true}},
       {"intel_pstate with turbo",
        {{cpu + "intel_pstate/no_turbo", "0\n"}},
        {"unknown", "on", "unknown"},
        {true, true, true}},
   };
   for (const Case& c : cases) {
      ScratchDirectory root;
      for (const auto& file : c.files) {
         // Directories that exist already are no error here, so files with a common parent can
         // follow each other in the list.
         std::filesystem::create_directories(
             std::filesystem::path(root.path(file.first)).parent_path());
         root.write(file.first, file.second);
      }
      const std::vector<Context::Note> notes = Context::stability(root.path());
      // Fatal, unlike the checks below: the loops index notes up to 3.
      ASSERT_EQ(notes.size(), 4u);
      const char* keys[] = {"governor", "boost", "load", "pinned"};
      for (int i = 0; i < 4; ++i)
         EXPECT_EQ(notes[i].key, keys[i]);
      for (int i = 0; i < 3; ++i) {
         // Not known: no value, shown as unknown.
         const std::string shown = ContextLines::shown(notes[i].value);
         // rfind from position 0 can match only at the start, so this is a prefix test: "3.5
         // (1-minute average) on " passes whatever follows "on ".
         EXPECT_EQ(shown.rfind(c.values[i], 0), 0u) << c.name << ": " << shown;
         EXPECT_EQ(notes[i].value.has_value(), c.values[i] != "unknown") << c.name << ": " << shown;
         EXPECT_EQ(!notes[i].warning.empty(), c.warnings[i]) << c.name << ": " << keys[i];
      }
   }
}

TEST(VecsumCompareContext, TheLoadWarningCountsProcessorsInWords) {
   // The wording goes by the rounded number: 1.02 is shown as 1 and takes "processor", while 1.5
   // takes "processors".
   const std::pair<const char*, const char*> cases[] = {
       {"1.02 0.50 0.20 2/100 999\n", "other processes keep about 1 processor busy: "},
       {"1.5 0.50 0.20 2/100 999\n", "other processes keep about 1.5 processors busy: "},
       {"3.50 2.00 1.00 4/100 999\n", "other processes keep about 3.5 processors busy: "},
   };
   for (const auto& c : cases) {
      ScratchDirectory root;
      std::filesystem::create_directories(
          std::filesystem::path(root.path("proc/loadavg")).parent_path());
      root.write("proc/loadavg", c.first);
      const std::vector<Context::Note> notes = Context::stability(root.path());
      ASSERT_EQ(notes.size(), 4u);
      // Index 2 is the load note; its text after the colon is left open.
      EXPECT_EQ(notes[2].warning.rfind(c.second, 0), 0u) << notes[2].warning;
   }
}

TEST(VecsumCompareContext, TheSummaryOfRunsTakenHereNamesWhatMakesThemUnsteady) {
   const ProgramRun run({VECSUM_REPORT, "--run", "1", "--repetitions", "10"});
   ASSERT_EQ(run.status, 0) << run.err;
   // No terminal here: the warnings all the same (VecsumReportWarnings).
   EXPECT_EQ(Samples::withoutWarnings(run.err), "");
   // This run reads the real machine, whose state can differ, so only the keys are looked for, not
   // their values.
   for (const char* key : {"# governor: ", "# boost: ", "# load: ", "# pinned: "})
      EXPECT_NE(run.out.find(key), std::string::npos) << key;
   // A summary built from given runs carries no notes of this machine.
   const Summary fromFiles({Samples::perElement(10, 1, 1)}, "");
   EXPECT_FALSE(Samples::line(fromFiles, "governor"));
   EXPECT_TRUE(fromFiles.context().notes.empty());
}

} // namespace
