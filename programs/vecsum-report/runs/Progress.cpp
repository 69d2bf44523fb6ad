/*
 * Writes the progress line at the start of a run and, when that line is rewritten in place, blanks
 * it at the end.
 */
#include "programs/vecsum-report/runs/Progress.h"

namespace vecsum {

void Progress::begin(int run, const std::string& what) {
   if (!shown)
      return;
   const double elapsed = seconds();
   std::string line = "run " + std::to_string(run) + " of " + std::to_string(runs) +
                      (what.empty() ? "" : " (" + what + ")") + ", " + clock(elapsed) + " elapsed";
   // The mean of the finished runs times those to come, this one included: run 3 of 8 after 60 s
   // gives 30 s times 6, 3:00.
   if (run > 1)
      line += ", about " + clock(elapsed / (run - 1) * (runs - run + 1)) + " left";
   if (ownLines)
      std::fprintf(stderr, "%s\n", line.c_str());
   else
      std::fprintf(stderr, "\r%-60s", line.c_str());
   std::fflush(stderr);
}

void Progress::end() {
   if (!shown || ownLines)
      return;
   std::fprintf(stderr, "\r%-60s\r", "");
   std::fflush(stderr);
}

std::string Progress::clock(double seconds) {
   const long whole = static_cast<long>(seconds + 0.5);
   char text[32];
   std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
   return text;
}

} // namespace vecsum
