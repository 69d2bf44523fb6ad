#pragma once

#include <chrono>

namespace vecsum {

// The one clock of the tools' own bookkeeping (progress, time limits, grace
// periods): seconds on the monotonic clock since the stopwatch was made.
// Never used for a measurement, which the library's Timer takes.
class Stopwatch {
public:
   double seconds() const {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
   }

private:
   std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

} // namespace vecsum
