#pragma once

#include <chrono>
#include <cstdio>
#include <string>

#include <unistd.h>

namespace vecsum {
namespace {

// One line on standard error, rewritten at the start of every run: which
// run, the time elapsed and an estimate of the time left. Silent unless
// standard error is a terminal.
class Progress {
public:
   explicit Progress(int runs)
       : runs(runs)
       , shown(isatty(STDERR_FILENO) == 1) {}

   // Run `run` (counted from 1) begins.
   void begin(int run) {
      if (!shown)
         return;
      const double elapsed = seconds();
      std::string line = "run " + std::to_string(run) + " of " + std::to_string(runs) + ", " +
                         clock(elapsed) + " elapsed";
      if (run > 1)
         line += ", about " + clock(elapsed / (run - 1) * (runs - run + 1)) + " left";
      std::fprintf(stderr, "\r%-60s", line.c_str());
      std::fflush(stderr);
   }

   // All runs are done: the line is cleared.
   void end() {
      if (!shown)
         return;
      std::fprintf(stderr, "\r%-60s\r", "");
      std::fflush(stderr);
   }

private:
   double seconds() const {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
   }

   static std::string clock(double seconds) {
      const long whole = static_cast<long>(seconds + 0.5);
      char text[32];
      std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
      return text;
   }

   int runs;
   bool shown;
   std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

} // namespace
} // namespace vecsum
