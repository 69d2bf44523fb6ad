#pragma once

#include <csignal>

#include <sys/types.h>

namespace vecsum {

// Ctrl-C (SIGINT) and SIGTERM as a request to stop at the next point where
// nothing finished is lost, instead of the end of the process. One policy
// for every tool that measures:
//
// - After catchSignals() the first of the two signals is only noted; the work
//   asks requested() between its steps and winds up (a child that runs is
//   ended, see ChildRun), keeps what is finished and exits with
//   exitStatus().
// - A second signal ends the process as the signal does by default, and
//   first the process group of the child that runs now (guard()), if any,
//   with SIGKILL, so that nothing of it is left behind.
class Interruption {
public:
   static void catchSignals() {
      struct sigaction action {};
      action.sa_handler = note;
      sigemptyset(&action.sa_mask);
      // Interrupted system calls (a write to a pipe) go on.
      action.sa_flags = SA_RESTART;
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

   // The process group of a child that runs from now on (0: none), ended by
   // a second signal.
   static void guard(pid_t group) { guarded = group; }

   // For tests: as if no signal had come.
   static void reset() { received = 0; }

private:
   static void note(int signal) {
      if (received == 0) {
         received = signal;
         return;
      }
      if (guarded > 0)
         kill(-guarded, SIGKILL);
      ::signal(signal, SIG_DFL);
      raise(signal);
   }

   static inline volatile std::sig_atomic_t received = 0;
   static inline volatile pid_t guarded = 0;
};

} // namespace vecsum
