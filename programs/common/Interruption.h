#pragma once

#include <csignal>

namespace vecsum {
namespace {

// Ctrl-C (SIGINT) and SIGTERM as a request to stop at the next point where
// nothing finished is lost, instead of the end of the process.
//
// After catchSignals() the first of the two signals is only noted; the work asks
// requested() between its steps and winds up. The handler is reset as it
// runs, so a second signal ends the process as usual.
class Interruption {
public:
   static void catchSignals() {
      struct sigaction action {};
      action.sa_handler = note;
      sigemptyset(&action.sa_mask);
      // Interrupted system calls (a write to a pipe) go on; one signal only.
      action.sa_flags = SA_RESTART | SA_RESETHAND;
      for (const int signal : {SIGINT, SIGTERM})
         sigaction(signal, &action, nullptr);
   }

   static bool requested() { return received != 0; }

   // The signal that came, 0 when none did.
   static int signal() { return received; }

   // The exit status that tells the signal, as a shell gives it: 128 plus its
   // number (130 for SIGINT, 143 for SIGTERM).
   static int exitStatus() { return 128 + received; }

   // The signal's name for a message.
   static const char* name() { return received == SIGTERM ? "SIGTERM" : "SIGINT"; }

private:
   static void note(int signal) { received = signal; }

   static inline volatile std::sig_atomic_t received = 0;
};

} // namespace
} // namespace vecsum
