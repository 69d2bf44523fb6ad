#pragma once

namespace vecsum {

// The exit statuses of vecsum-report, by what they tell (128 plus the
// signal's number, after SIGINT or SIGTERM, comes from Interruption).
struct Exit {
   enum Status : int {
      success = 0,
      // A file or standard output could not be written, or a child run
      // failed.
      cannotWrite = 1,
      // A wrong command line or input, unlike runs, a refused destination.
      refused = 2,
      // compare --fail-slower: a row is slower beyond the limit for certain.
      gateSlower = 3,
      // compare --fail-slower: a row could not be judged, and none is slower.
      gateUnjudged = 4,
   };
};

} // namespace vecsum
