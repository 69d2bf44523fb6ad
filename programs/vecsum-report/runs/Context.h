#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <sched.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "programs/common/Format.h"
#include "programs/vecsum-report/input/Readings.h"
#include "programs/vecsum-report/runs/Measurement.h"

// The build passes the compiler and the flags that every program of this
// project is compiled with.
#ifndef VECSUM_COMPILER
#define VECSUM_COMPILER ""
#endif
#ifndef VECSUM_FLAGS
#define VECSUM_FLAGS ""
#endif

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
   static std::string processor() {
      std::ifstream cpuinfo("/proc/cpuinfo");
      std::string line;
      while (std::getline(cpuinfo, line)) {
         if (line.compare(0, 10, "model name") != 0)
            continue;
         const std::string::size_type colon = line.find(':');
         if (colon == std::string::npos)
            continue;
         const std::string::size_type begin = line.find_first_not_of(" \t", colon + 1);
         return begin == std::string::npos ? "" : line.substr(begin);
      }
      return "";
   }

   // Compiler identification and version, as the build system found them.
   static std::string compiler() { return VECSUM_COMPILER; }

   // The compile options, with runs of spaces made single, and the width of
   // the library's vectors that they give.
   static std::string flags() {
      std::string result;
      for (const char c : std::string(VECSUM_FLAGS)) {
         if (c == ' ' && (result.empty() || result.back() == ' '))
            continue;
         result += c;
      }
      if (!result.empty() && result.back() == ' ')
         result.pop_back();
      return result + " (vectors of " + std::to_string(vectorBytes()) + " bytes)";
   }

   static std::string now() { return Format::isoDate(std::time(nullptr)); }

   // The host name of this machine; empty when it has none.
   static std::string host() {
      char name[HOST_NAME_MAX + 1] = {};
      if (gethostname(name, sizeof name - 1) != 0)
         return "";
      return name;
   }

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
   static Binary binary(const std::string& path = "") {
      Binary result;
      const std::string file = path.empty() ? "/proc/self/exe" : path;
      if (char* real = realpath(file.c_str(), nullptr)) {
         result.path = real;
         std::free(real);
      }
      std::ifstream in(file, std::ios::binary);
      std::uint64_t hash = 0xcbf29ce484222325u;
      long size = 0;
      char buffer[65536];
      while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
         const std::streamsize got = in.gcount();
         for (std::streamsize i = 0; i < got; ++i) {
            hash ^= static_cast<unsigned char>(buffer[i]);
            hash *= 0x100000001b3u;
         }
         size += static_cast<long>(got);
      }
      if (in.bad() || !in.eof() || size == 0 || result.path.empty())
         return {};
      char hex[17];
      std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
      result.size = size;
      result.checksum = std::string("fnv1a64:") + hex;
      return result;
   }

   // The version of the source this program was built from, as git describe
   // gave it at build time; empty when the source was no git checkout.
   static std::string source() {
      const std::string version = sourceVersion();
      return version == "unknown" ? "" : version;
   }

   // What the runs taken in this process are, with `label` (may be empty):
   // this machine, this build and its program file.
   static Readings origin(const std::string& label) {
      Readings origin;
      origin.processor = processor();
      origin.compiler = compiler();
      origin.flags = flags();
      origin.label = label;
      origin.host = host();
      const Binary self = binary();
      origin.binary = self.path;
      origin.binarySize = self.size;
      origin.checksum = self.checksum;
      origin.source = source();
      return origin;
   }

   // The runs of `runs` that do not tell their host or program file, told
   // those of `program`, run on this machine: a build of vecsum-report older
   // than these context lines writes none of them.
   static void fillIn(std::vector<Readings>& runs, const std::string& program) {
      const Binary file = binary(program);
      for (Readings& run : runs) {
         if (run.host.empty())
            run.host = host();
         if (run.checksum.empty() && run.binary.empty()) {
            run.binary = file.path;
            run.binarySize = file.size;
            run.checksum = file.checksum;
         }
      }
   }

   // The variable of the environment that compare --run sets for its child
   // runs: their parent warns once for all of them, so they do not.
   static constexpr const char* childVariable = "VECSUM_REPORT_CHILD";

   // Whether this process is a child run of vecsum-report compare --run.
   static bool isChild() {
      const char* value = std::getenv(childVariable);
      return value != nullptr && std::string(value) == "1";
   }

   // One thing that makes readings steady or unsteady: a key of the context,
   // its value, and what is wrong with it (empty when nothing is).
   struct Note {
      std::string key;
      std::string value;
      std::string warning;
   };

   // What the machine does to the readings about to be taken: the frequency
   // governor of the processors, frequency boost, the load of other processes
   // and whether this process is pinned to one processor. `root` is put
   // before /sys and /proc (for tests).
   static std::vector<Note> stability(const std::string& root = "") {
      std::vector<Note> notes;
      notes.push_back(governor(root));
      notes.push_back(boost(root));
      notes.push_back(load(root));
      notes.push_back(pinning());
      return notes;
   }

   // The warnings of `notes`.
   static std::vector<std::string> warnings(const std::vector<Note>& notes) {
      std::vector<std::string> texts;
      for (const Note& note : notes)
         if (!note.warning.empty())
            texts.push_back(note.warning);
      return texts;
   }

   // `warnings` on standard error, one line each after `program` and
   // "warning: ", whether or not it is a terminal (a log of CI keeps them);
   // nothing in a child run of vecsum-report compare, whose parent warns
   // once for all.
   static void warn(const std::vector<std::string>& warnings, const std::string& program) {
      if (isChild())
         return;
      for (const std::string& warning : warnings)
         std::fprintf(stderr, "%swarning: %s\n", program.c_str(), warning.c_str());
      std::fflush(stderr);
   }

   static void warn(const std::vector<Note>& notes, const std::string& program) {
      warn(warnings(notes), program);
   }

private:
   // The first line of a file, without its newline; empty when unreadable.
   static std::string firstLine(const std::string& path) {
      std::ifstream in(path);
      std::string line;
      std::getline(in, line);
      return line;
   }

   static Note governor(const std::string& root) {
      const std::string base = root + "/sys/devices/system/cpu";
      std::vector<std::string> governors;
      if (DIR* directory = opendir(base.c_str())) {
         while (const dirent* entry = readdir(directory)) {
            const std::string name = entry->d_name;
            if (name.size() < 4 || name.compare(0, 3, "cpu") != 0 ||
                name.find_first_not_of("0123456789", 3) != std::string::npos)
               continue;
            const std::string value = firstLine(base + "/" + name + "/cpufreq/scaling_governor");
            if (value.empty())
               continue;
            bool seen = false;
            for (const std::string& known : governors)
               seen = seen || known == value;
            if (!seen)
               governors.push_back(value);
         }
         closedir(directory);
      }
      std::sort(governors.begin(), governors.end());
      if (governors.empty())
         return {"governor", "unknown",
                 "the frequency governor is unknown (no cpufreq in /sys): the clock may change "
                 "during the runs"};
      std::string joined;
      for (const std::string& g : governors)
         joined += (joined.empty() ? "" : "; ") + g;
      if (joined == "performance")
         return {"governor", joined, ""};
      return {"governor", joined,
              "the frequency governor is " + joined +
                  ", not performance: the clock may change "
                  "during the runs"};
   }

   static Note boost(const std::string& root) {
      const std::string boost = firstLine(root + "/sys/devices/system/cpu/cpufreq/boost");
      const std::string noTurbo = firstLine(root + "/sys/devices/system/cpu/intel_pstate/no_turbo");
      std::string value = "unknown";
      if (boost == "1" || (boost.empty() && noTurbo == "0"))
         value = "on";
      else if (boost == "0" || (boost.empty() && noTurbo == "1"))
         value = "off";
      if (value == "on")
         return {"boost", value,
                 "frequency boost is on: the clock depends on temperature and load"};
      if (value == "unknown")
         return {"boost", value, "whether frequency boost is on is unknown"};
      return {"boost", value, ""};
   }

   static Note load(const std::string& root) {
      const std::string line = firstLine(root + "/proc/loadavg");
      char* end = nullptr;
      const double average = std::strtod(line.c_str(), &end);
      const long processors = sysconf(_SC_NPROCESSORS_ONLN);
      if (end == line.c_str())
         return {"load", "unknown", "the load of other processes is unknown"};
      const std::string value = Format::number(average, 3) + " (1-minute average) on " +
                                std::to_string(processors) + " processors";
      if (average >= 1)
         return {"load", value,
                 "other processes keep about " + Format::number(average, 2) +
                     " processors busy: they may share the core of the runs"};
      return {"load", value, ""};
   }

   static Note pinning() {
      cpu_set_t set;
      CPU_ZERO(&set);
      if (sched_getaffinity(0, sizeof set, &set) != 0)
         return {"pinned", "unknown", "whether the process is pinned to one processor is unknown"};
      const int allowed = CPU_COUNT(&set);
      if (allowed == 1) {
         for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &set))
               return {"pinned", "to processor " + std::to_string(cpu), ""};
      }
      return {"pinned", "no (" + std::to_string(allowed) + " processors allowed)",
              "not pinned: the runs may move between " + std::to_string(allowed) +
                  " processors (run under taskset -c N)"};
   }
};

} // namespace vecsum
