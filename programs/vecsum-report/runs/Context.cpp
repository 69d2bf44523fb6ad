/*
 * Gathers facts about the machine, the build and the program file behind a set of readings, and
 * warns of conditions that make them unsteady. Nothing is kept between calls, so each call asks
 * the system again. origin() joins the single facts into one record, and fillIn() completes
 * records that lack some. stability() turns /sys, /proc and the affinity mask into notes, which
 * warnings() reduces to texts for warn() to print. A fact that cannot be had becomes an empty
 * string, a zero or a nullopt, not an error.
 */
#include "programs/vecsum-report/runs/Context.h"

// The build passes the compiler and the flags that every program of this
// project is compiled with, to this unit alone.
#ifndef VECSUM_COMPILER
#define VECSUM_COMPILER ""
#endif
#ifndef VECSUM_FLAGS
#define VECSUM_FLAGS ""
#endif

namespace vecsum {

std::string Context::compiler() {
   return VECSUM_COMPILER;
}

std::string Context::processor() {
   std::ifstream cpuinfo("/proc/cpuinfo");
   std::string line;
   while (std::getline(cpuinfo, line)) {
      // The key is padded before its colon, so only its ten characters are compared and the value
      // is cut out after the colon.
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

std::string Context::flags() {
   std::string result;
   for (const char c : std::string(VECSUM_FLAGS)) {
      // Drops a space at the start or after another one, so at most one is left at the end for the
      // check after the loop: "  -O3   -mavx2  " becomes "-O3 -mavx2 " and then "-O3 -mavx2".
      if (c == ' ' && (result.empty() || result.back() == ' '))
         continue;
      result += c;
   }
   if (!result.empty() && result.back() == ' ')
      result.pop_back();
   return result + " (vectors of " + std::to_string(vectorBytes()) + " bytes)";
}

std::string Context::host() {
   char name[HOST_NAME_MAX + 1] = {};
   // gethostname need not terminate a name that it cuts short; the zeroed array, one byte longer
   // than the size passed, does.
   if (gethostname(name, sizeof name - 1) != 0)
      return "";
   return name;
}

Context::Binary Context::binary(const std::string& path) {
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
   // A short last read sets the fail state, yet gcount() still holds its bytes: 100000 bytes
   // arrive as 65536 and then 34464, and the next read, with none, ends the loop.
   while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
      const std::streamsize got = in.gcount();
      for (std::streamsize i = 0; i < got; ++i) {
         // Where char is signed, a byte of 0xff would widen to a negative number and flip the
         // upper bits of the hash as well; the cast keeps it at 255.
         hash ^= static_cast<unsigned char>(buffer[i]);
         hash *= 0x100000001b3u;
      }
      size += static_cast<long>(got);
   }
   // A file that did not open has failed without reaching its end, so !eof() catches it. The
   // checksum of a file read in part is not returned, and an empty file counts as unknown too.
   if (in.bad() || !in.eof() || size == 0 || result.path.empty())
      return {};
   char hex[17];
   std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
   result.size = size;
   result.checksum = std::string("fnv1a64:") + hex;
   return result;
}

std::string Context::source() {
   const std::string version = sourceVersion();
   return version == "unknown" ? "" : version;
}

Readings Context::origin(const std::string& label) {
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

void Context::fillIn(std::vector<Readings>& runs, const std::string& program) {
   const Binary file = binary(program);
   for (Readings& run : runs) {
      if (run.host.empty())
         run.host = host();
      // The three fields are set together, and only where both path and checksum are missing, so a
      // run does not end up with the path of one file and the checksum of another.
      if (run.checksum.empty() && run.binary.empty()) {
         run.binary = file.path;
         run.binarySize = file.size;
         run.checksum = file.checksum;
      }
   }
}

bool Context::isChild() {
   const char* value = std::getenv(childVariable);
   return value != nullptr && std::string(value) == "1";
}

std::vector<Context::Note> Context::stability(const std::string& root) {
   std::vector<Note> notes;
   notes.push_back(governor(root));
   notes.push_back(boost(root));
   notes.push_back(load(root));
   // The affinity mask comes from a system call, not from a file, so `root` has no effect on it.
   notes.push_back(pinning());
   return notes;
}

std::vector<std::string> Context::warnings(const std::vector<Note>& notes) {
   std::vector<std::string> texts;
   for (const Note& note : notes)
      if (!note.warning.empty())
         texts.push_back(note.warning);
   return texts;
}

void Context::warn(const std::vector<std::string>& warnings, const std::string& program) {
   if (isChild())
      return;
   // `program` is printed directly before "warning: ", so it has to bring its own separator.
   for (const std::string& warning : warnings)
      std::fprintf(stderr, "%swarning: %s\n", program.c_str(), warning.c_str());
   std::fflush(stderr);
}

void Context::warn(const std::vector<Note>& notes, const std::string& program) {
   warn(warnings(notes), program);
}

std::string Context::firstLine(const std::string& path) {
   std::ifstream in(path);
   std::string line;
   std::getline(in, line);
   return line;
}

Context::Note Context::governor(const std::string& root) {
   const std::string base = root + "/sys/devices/system/cpu";
   std::vector<std::string> governors;
   if (DIR* directory = opendir(base.c_str())) {
      while (const dirent* entry = readdir(directory)) {
         const std::string name = entry->d_name;
         // Takes cpu0, cpu12 and the like, and passes over neighbours such as cpufreq and cpuidle.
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
   // readdir promises no order; sorting makes the joined text repeatable. Mixed governors read
   // "performance; powersave", which differs from "performance" and so gets the warning.
   std::sort(governors.begin(), governors.end());
   if (governors.empty())
      return {"governor", std::nullopt,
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

Context::Note Context::boost(const std::string& root) {
   const std::string boost = firstLine(root + "/sys/devices/system/cpu/cpufreq/boost");
   const std::string noTurbo = firstLine(root + "/sys/devices/system/cpu/intel_pstate/no_turbo");
   // The two files have opposite senses: 1 in boost means on, 1 in no_turbo means off. no_turbo
   // counts only where boost gave nothing.
   if (boost == "1" || (boost.empty() && noTurbo == "0"))
      return {"boost", "on", "frequency boost is on: the clock depends on temperature and load"};
   if (boost == "0" || (boost.empty() && noTurbo == "1"))
      return {"boost", "off", ""};
   return {"boost", std::nullopt, "whether frequency boost is on is unknown"};
}

Context::Note Context::load(const std::string& root) {
   const std::string line = firstLine(root + "/proc/loadavg");
   char* end = nullptr;
   const double average = std::strtod(line.c_str(), &end);
   const long processors = sysconf(_SC_NPROCESSORS_ONLN);
   // strtod leaves `end` at the start when it finds no number, as with a missing file. From "0.52
   // 0.58 0.59 1/834 4321" it reads 0.52 and stops at the space.
   if (end == line.c_str())
      return {"load", std::nullopt, "the load of other processes is unknown"};
   const std::string value = Format::number(average, 3) + " (1-minute average) on " +
                             std::to_string(processors) + " processors";
   if (average >= 1) {
      const std::string busy = Format::number(average, 2);
      return {"load", value,
              "other processes keep about " + busy + (busy == "1" ? " processor" : " processors") +
                  " busy: they may share the core of the runs"};
   }
   return {"load", value, ""};
}

Context::Note Context::pinning() {
   cpu_set_t set;
   CPU_ZERO(&set);
   if (sched_getaffinity(0, sizeof set, &set) != 0)
      return {"pinned", std::nullopt, "whether the process is pinned to one processor is unknown"};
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

Context::Machine Context::machine() {
   Machine result;
   result.host = host();
   char path[4096] = {};
   const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
   if (length > 0)
      result.executable.assign(path, static_cast<std::size_t>(length));
   result.processors = sysconf(_SC_NPROCESSORS_ONLN);
   const std::string governor = firstLine("/sys/devices/system/cpu/cpu0/cpufreq/scaling_governor");
   result.scaling = !governor.empty() && governor != "performance";
   result.caches = caches();
   double load[3] = {0, 0, 0};
   // getloadavg returns how many averages it got; with fewer than three, the load stays unset
   // rather than holding zeros.
   if (getloadavg(load, 3) == 3)
      result.load = std::vector<double>(load, load + 3);
   return result;
}

std::vector<Context::Cache> Context::caches() {
   std::vector<Cache> result;
   for (int index = 0;; ++index) {
      const std::string base =
          "/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(index) + "/";
      Cache cache;
      cache.type = firstLine(base + "type");
      // The directories are numbered from 0, so the first one without a type ends the list.
      if (cache.type.empty())
         break;
      const std::string size = firstLine(base + "size"); // "32K"
      // atol stops at the unit letter: "32K" gives 32, then 32 * 1024 = 32768. Without K or M the
      // number is taken as bytes.
      cache.bytes = std::atol(size.c_str());
      if (!size.empty() && size.back() == 'K')
         cache.bytes *= 1024;
      else if (!size.empty() && size.back() == 'M')
         cache.bytes *= 1024 * 1024;
      cache.level = std::atoi(firstLine(base + "level").c_str());
      cache.sharing = sharing(firstLine(base + "shared_cpu_list"));
      result.push_back(cache);
   }
   return result;
}

long Context::sharing(const std::string& list) {
   long count = 0;
   std::size_t at = 0;
   while (at < list.size()) {
      const std::size_t comma = list.find(',', at);
      const std::string part = list.substr(at, comma - at);
      const std::size_t dash = part.find('-');
      // A range counts both its ends: in "0-3,8" the part "0-3" adds 3 - 0 + 1 = 4 and "8" adds 1,
      // together 5. The second atol stops at the dash and so reads the lower end.
      count += dash == std::string::npos
                   ? 1
                   : std::atol(part.c_str() + dash + 1) - std::atol(part.c_str()) + 1;
      if (comma == std::string::npos)
         break;
      at = comma + 1;
   }
   return count;
}

} // namespace vecsum
