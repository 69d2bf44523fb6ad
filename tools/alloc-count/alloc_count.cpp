// Counts what a program allocates between its timer readings, without
// changing the program: preload this library (LD_PRELOAD) and name a log file
// in ALLOC_COUNT_LOG.
//
// It replaces the global allocation functions, and wraps getrusage(), which
// ZKR::Timer calls exactly once in start() and once in stop(). At every
// getrusage() call it notes how many allocations and releases have happened so
// far; at exit it writes one line per call: "<allocations> <releases>". The
// difference between the lines of a start() and of the stop() after it is what
// the timed stretch allocated and released.
#include "AllocationCounter.h"

#include <dlfcn.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int maxMarks = 4096;
unsigned long long markedAllocations[maxMarks];
unsigned long long markedReleases[maxMarks];
int marks = 0;

struct Log {
   ~Log() {
      const char* path = std::getenv("ALLOC_COUNT_LOG");
      if (path == nullptr)
         return;
      if (std::FILE* file = std::fopen(path, "w")) {
         for (int i = 0; i < marks; ++i)
            std::fprintf(file, "%llu %llu\n", markedAllocations[i], markedReleases[i]);
         std::fclose(file);
      }
   }
} writeAtExit;

} // namespace

extern "C" int getrusage(int who, struct rusage* usage) {
   using Real = int (*)(int, struct rusage*);
   static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "getrusage"));
   if (marks < maxMarks) {
      markedAllocations[marks] = AllocationCounter::allocations;
      markedReleases[marks] = AllocationCounter::releases;
      ++marks;
   }
   return real(who, usage);
}
