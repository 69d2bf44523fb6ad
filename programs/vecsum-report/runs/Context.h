#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <optional>
#include <sched.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "programs/common/Format.h"
#include "programs/vecsum-report/input/Readings.h"
#include "programs/vecsum-report/runs/Measurement.h"

namespace vecsum {

// The output of git describe --always --dirty when the program was built, or
// "unknown"; defined in SourceVersion.cpp, which the build makes anew when the
// version changes.
const char* sourceVersion();

// Where this process runs and how it was built.
class Context {
public:
   // The "model name" of the first processor in /proc/cpuinfo; empty when
   // there is none.
   static std::string processor();

   // Compiler identification and version, as the build system found them.
   static std::string compiler();

   // The compile options, with runs of spaces made single, and the width of
   // the library's vectors that they give.
   static std::string flags();

   static std::string now() { return Format::isoDate(std::time(nullptr)); }

   // The host name of this machine; empty when it has none.
   static std::string host();

   // A program file: its path, its size in bytes and the FNV-1a checksum of
   // its contents, as saved readings give them (Readings::binary, binarySize,
   // checksum).
   struct Binary {
      std::string path;
      long size = 0;
      std::string checksum;
   };

   // The program file `path` (the path made absolute, links followed); this
   // process's own program when `path` is empty. All unknown (empty, 0) when
   // it cannot be read.
   static Binary binary(const std::string& path = "");

   // The version of the source this program was built from, as git describe
   // gave it at build time; empty when the source was no git checkout.
   static std::string source();

   // What the runs taken in this process are, with `label` (may be empty):
   // this machine, this build and its program file.
   static Readings origin(const std::string& label);

   // The runs of `runs` that do not tell their host or program file, told
   // those of `program`, run on this machine: a build of vecsum-report older
   // than these context lines writes none of them.
   static void fillIn(std::vector<Readings>& runs, const std::string& program);

   // The variable of the environment that compare --run sets for its child
   // runs: their parent warns once for all of them, so they do not.
   static constexpr const char* childVariable = "VECSUM_REPORT_CHILD";

   // Whether this process is a child run of vecsum-report compare --run.
   static bool isChild();

   // One thing that makes readings steady or unsteady: a key of the context,
   // its value (none where the machine does not tell it), and what is wrong
   // with it (empty when nothing is).
   struct Note {
      std::string key;
      std::optional<std::string> value;
      std::string warning;
   };

   // What the machine does to the readings about to be taken: the frequency
   // governor of the processors, frequency boost, the load of other processes
   // and whether this process is pinned to one processor. `root` is put
   // before /sys and /proc (for tests).
   static std::vector<Note> stability(const std::string& root = "");

   // The warnings of `notes`.
   static std::vector<std::string> warnings(const std::vector<Note>& notes);

   // `warnings` on standard error, one line each after `program` and
   // "warning: ", whether or not it is a terminal (a log of CI keeps them);
   // nothing in a child run of vecsum-report compare, whose parent warns
   // once for all.
   static void warn(const std::vector<std::string>& warnings, const std::string& program);

   static void warn(const std::vector<Note>& notes, const std::string& program);

   // A cache of the first processor, as the kernel lists it.
   struct Cache {
      std::string type; // "Data", "Instruction", "Unified"
      int level = 0;
      long bytes = 0;
      long sharing = 0; // how many processors share it
   };

   // This machine as Google Benchmark describes it.
   struct Machine {
      std::string host;       // empty when it has none
      std::string executable; // this process's program file; empty when unknown
      long processors = 0;    // online
      // A frequency governor other than "performance" on the first processor.
      bool scaling = false;
      std::vector<Cache> caches;
      // The load averages of 1, 5 and 15 minutes, where known.
      std::optional<std::vector<double>> load;
   };

   static Machine machine();

private:
   // How many processors a list such as "0-3,8" names.
   static long sharing(const std::string& list);

   static std::vector<Cache> caches();

   // The first line of a file, without its newline; empty when unreadable.
   static std::string firstLine(const std::string& path);

   static Note governor(const std::string& root);

   static Note boost(const std::string& root);

   static Note load(const std::string& root);

   static Note pinning();
};

} // namespace vecsum
