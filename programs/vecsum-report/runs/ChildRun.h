#pragma once

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "programs/vecsum-report/runs/Descendants.h"
#include "programs/vecsum-report/system/Interruption.h"
#include "programs/vecsum-report/system/Stopwatch.h"

namespace vecsum {

// One run of another program to its end, started directly (fork and exec, the
// path as given, no shell) in a process group of its own: its standard input
// is /dev/null, its standard error is ours, and a pipe brings back what it
// writes on its descriptor 3 (or on its standard output, for a probe; the
// other one is /dev/null).
//
// The run ends, and the whole group with it (SIGTERM, then SIGKILL after a
// grace period), when a stop is requested (Interruption), when it takes
// longer than its time limit, or when it writes more than outputLimit. Once
// the child itself has exited, what it wrote is taken and nothing more is
// waited for: processes it left behind (holding the pipe open, say) are
// ended as well, and named (leftNames()), those that left its group with
// setsid too: this process is the reaper of its descendants (Descendants).
// Every process of the group, and every descendant of the child, is reaped
// or ended before the constructor returns.
class ChildRun {
public:
   // At most this much is taken from the pipe; a child that writes more is
   // stopped.
   static constexpr std::size_t outputLimit = 1 << 20;

   // How long a group has between SIGTERM and SIGKILL.
   static constexpr double grace = 2;

   // Where the child's output comes from.
   enum Channel { descriptor3, standardOutput };

   // `limit` in seconds; 0 for none.
   ChildRun(const std::string& program, const std::vector<std::string>& arguments, double limit,
            Channel channel = descriptor3) {
      const Stopwatch began;
      // Orphans of the child's descendants become ours, so that they are
      // found and reaped here, even those that left its group.
      Descendants::adopt();
      spared = Descendants::children();
      int data[2], exec[2];
      if (!openPipes(data, exec))
         return;
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(program.c_str()));
      for (const std::string& argument : arguments)
         argv.push_back(const_cast<char*>(argument.c_str()));
      argv.push_back(nullptr);
      child = fork();
      if (child < 0) {
         failure = std::string("cannot be started: ") + std::strerror(errno);
         unstarted = true;
         for (const int fd : {data[0], data[1], exec[0], exec[1]})
            close(fd);
         return;
      }
      if (child == 0)
         start(program, argv, data[1], exec[1], channel);
      // Both sides set the group, so that it exists whichever runs first.
      setpgid(child, child);
      Interruption::guard(child);
      close(data[1]);
      close(exec[1]);
      if (execFailed(exec[0], data[0]))
         return;
      collect(data[0], limit, began);
      close(data[0]);
      finish(began);
   }

   // Empty when the program ran and exited with status 0; otherwise what went
   // wrong, as the end of a sentence naming it ("exited with status 1").
   const std::string& error() const { return failure; }

   // Whether the program could not be started at all (no such file, not
   // executable).
   bool notStarted() const { return unstarted; }

   // Whether the run was ended because a stop was requested.
   bool stopped() const { return interrupted; }

   // Whether the run was ended at its time limit.
   bool timedOut() const { return late; }

   // Whether the child exited but left processes running (of its group or
   // not), which were then ended.
   bool leftProcesses() const { return !left.empty(); }

   // Those processes, by their ids and names: "1234 (sleep), 1240 (sleep)".
   std::string leftNames() const { return Descendants::names(left); }

   // What it wrote.
   const std::string& output() const { return written; }

   // How long the run took, in seconds.
   double duration() const { return took; }

private:
   // The pipe of the child's output (`data`) and the one that tells of a
   // failed exec (`exec`); false, the failure noted, when there are none.
   bool openPipes(int (&data)[2], int (&exec)[2]) {
      if (pipe2(data, O_CLOEXEC) != 0) {
         failure = std::string("cannot be started: no pipe: ") + std::strerror(errno);
         unstarted = true;
         return false;
      }
      if (pipe2(exec, O_CLOEXEC) != 0) {
         failure = std::string("cannot be started: no pipe: ") + std::strerror(errno);
         unstarted = true;
         close(data[0]);
         close(data[1]);
         return false;
      }
      return true;
   }

   // Whether the exec of the child failed, read from `exec` (nothing comes
   // through it unless exec fails: then its errno); if so the failure noted,
   // the child's group ended and `data` closed.
   bool execFailed(int exec, int data) {
      int reason = 0;
      ssize_t got;
      while ((got = read(exec, &reason, sizeof reason)) < 0 && errno == EINTR) {
      }
      close(exec);
      if (got != static_cast<ssize_t>(sizeof reason))
         return false;
      failure = std::string("cannot be started: ") + std::strerror(reason);
      unstarted = true;
      close(data);
      endGroup(false);
      Descendants::end(spared, grace);
      Interruption::guard(0);
      return true;
   }

   // Once the child's output is read: whatever is left of its descendants
   // ended, the time it took, and how it exited.
   void finish(const Stopwatch& began) {
      // Whatever is left once the group has been ended: processes that
      // escaped it (setsid), which no signal to the group reaches.
      Descendants::end(spared, grace);
      Interruption::guard(0);
      took = began.seconds();
      if (!failure.empty())
         return;
      if (WIFSIGNALED(status))
         failure = std::string("was killed by signal ") + std::to_string(WTERMSIG(status)) + " (" +
                   strsignal(WTERMSIG(status)) + ")";
      else if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
         failure = "exited with status " + std::to_string(WEXITSTATUS(status));
   }

   [[noreturn]] static void start(const std::string& program, std::vector<char*>& argv, int channel,
                                  int exec, Channel to) {
      setpgid(0, 0);
      // As the parent has them: a signal that it ignores would be ignored
      // by the child too.
      for (const int signal : {SIGINT, SIGTERM, SIGPIPE})
         ::signal(signal, SIG_DFL);
      const int nothing = open("/dev/null", O_RDWR);
      const int target = to == descriptor3 ? 3 : STDOUT_FILENO;
      const int other = to == descriptor3 ? STDOUT_FILENO : 3;
      if (nothing < 0 || dup2(nothing, STDIN_FILENO) < 0 || dup2(nothing, other) < 0)
         fail(exec);
      // dup2 leaves the copy open across exec; a pipe already on the target
      // must be told so itself.
      if (channel == target ? fcntl(target, F_SETFD, 0) < 0 : dup2(channel, target) < 0)
         fail(exec);
      if (to == standardOutput)
         close(3);
      execv(program.c_str(), argv.data());
      fail(exec);
   }

   [[noreturn]] static void fail(int exec) {
      const int reason = errno;
      if (write(exec, &reason, sizeof reason) < 0)
         _exit(127);
      _exit(127);
   }

   // Reaps the child if it has exited; true once it has.
   bool reaped(bool block) {
      if (exited)
         return true;
      int got = 0;
      pid_t pid;
      while ((pid = waitpid(child, &got, block ? 0 : WNOHANG)) < 0 && errno == EINTR) {
      }
      if (pid == child) {
         exited = true;
         status = got;
      }
      return exited;
   }

   // Whether any process of the child's group still exists, reaping those
   // that have ended and are ours.
   bool groupAlive() {
      reaped(false);
      int ignored = 0;
      while (waitpid(-child, &ignored, WNOHANG) > 0) {
      }
      return kill(-child, 0) == 0;
   }

   // Ends every process of the group: SIGTERM, SIGKILL after the grace period
   // (at once when `gently` is false), each reaped.
   void endGroup(bool gently) {
      if (!groupAlive())
         return;
      kill(-child, gently ? SIGTERM : SIGKILL);
      const Stopwatch sent;
      bool killed = !gently;
      while (groupAlive()) {
         if (!killed && sent.seconds() > grace) {
            kill(-child, SIGKILL);
            killed = true;
         }
         poll(nullptr, 0, 10);
      }
      reaped(true);
   }

   void stop(std::string why) {
      failure = std::move(why);
      endGroup(true);
   }

   // Takes what the child writes until it exits (or has to be stopped).
   void collect(int from, double limit, const Stopwatch& began) {
      fcntl(from, F_SETFL, fcntl(from, F_GETFL) | O_NONBLOCK);
      bool open = true;
      for (;;) {
         if (Interruption::requested()) {
            interrupted = true;
            return stop("was stopped");
         }
         if (limit > 0 && began.seconds() > limit) {
            late = true;
            return stop("did not finish within its time limit of " + seconds(limit) +
                        " (--time-limit); it was ended");
         }
         const bool done = reaped(false);
         if (open && !take(from, open))
            return;
         if (done) {
            // Whatever is still in the pipe was written before the exit;
            // who keeps the pipe open now is not the child. Every process
            // it left, in its group or escaped from it, is ended.
            left = Descendants::end(spared, grace);
            return;
         }
         pollfd ready{from, POLLIN, 0};
         if (open)
            poll(&ready, 1, 50);
         else
            poll(nullptr, 0, 50);
      }
   }

   // Reads what the pipe holds now; false when the child must be stopped.
   // `open` becomes false at the end of the pipe.
   bool take(int from, bool& open) {
      char buffer[8192];
      for (;;) {
         const ssize_t got = read(from, buffer, sizeof buffer);
         if (got < 0 && errno == EINTR)
            continue;
         if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
         if (got < 0) {
            stop(std::string("cannot be read from: ") + std::strerror(errno));
            return false;
         }
         if (got == 0) {
            open = false;
            return true;
         }
         written.append(buffer, static_cast<std::size_t>(got));
         if (written.size() > outputLimit) {
            stop("wrote more than " + std::to_string(outputLimit) +
                 " bytes of readings, far more than one run");
            return false;
         }
      }
   }

   static std::string seconds(double value) {
      std::string text = std::to_string(value);
      text.erase(text.find_last_not_of('0') + 1);
      if (text.back() == '.')
         text.pop_back();
      return text + " s";
   }

   pid_t child = -1;
   int status = 0;
   bool exited = false;
   bool unstarted = false;
   bool interrupted = false;
   bool late = false;
   // The children this process had before this run's: not the run's.
   std::vector<pid_t> spared;
   // What the child left running after its exit.
   std::vector<Descendants::Process> left;
   double took = 0;
   std::string written;
   std::string failure;
};

} // namespace vecsum
