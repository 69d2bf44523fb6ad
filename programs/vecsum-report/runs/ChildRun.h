#pragma once

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vecsum {
namespace {

// One run of another program to its end, started directly (fork and exec, the
// path as given, no shell): its standard input and output are /dev/null, its
// standard error is ours, and a pipe on its file descriptor 3 brings back
// what it writes there. While it runs, a request to stop (a signal noted by
// the caller) is looked at every tenth of a second: the child is then sent
// SIGTERM, its output no longer read, and it is waited for; a second request
// while waiting sends SIGKILL.
class ChildRun {
public:
   // At most this much is taken from descriptor 3; a child that writes more
   // is stopped.
   static constexpr std::size_t outputLimit = 1 << 20;

   // `stop` becomes non-zero when the run is to be abandoned.
   ChildRun(const std::string& program, const std::vector<std::string>& arguments,
            const volatile std::sig_atomic_t& stop) {
      int channel[2];
      if (pipe2(channel, O_CLOEXEC) != 0) {
         failure = std::string("cannot make a pipe: ") + std::strerror(errno);
         return;
      }
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(program.c_str()));
      for (const std::string& argument : arguments)
         argv.push_back(const_cast<char*>(argument.c_str()));
      argv.push_back(nullptr);
      const pid_t child = fork();
      if (child < 0) {
         failure = std::string("cannot start it: ") + std::strerror(errno);
         close(channel[0]);
         close(channel[1]);
         return;
      }
      if (child == 0)
         start(program, argv, channel[1]);
      close(channel[1]);
      collect(channel[0], child, stop);
      close(channel[0]);
      int status = 0;
      while (waitpid(child, &status, 0) < 0) {
         if (errno != EINTR) {
            failure = std::string("cannot wait for it: ") + std::strerror(errno);
            return;
         }
         if (stop != 0)
            kill(child, SIGKILL);
      }
      if (!failure.empty())
         return;
      if (WIFSIGNALED(status))
         failure = std::string("was killed by signal ") + std::to_string(WTERMSIG(status)) + " (" +
                   strsignal(WTERMSIG(status)) + ")";
      else if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
         failure = "exited with status " + std::to_string(WEXITSTATUS(status));
   }

   // Empty when the program ran and exited with status 0; otherwise what went
   // wrong, as the end of a sentence naming it ("exited with status 1").
   const std::string& error() const { return failure; }

   // What it wrote to descriptor 3.
   const std::string& output() const { return written; }

private:
   [[noreturn]] static void start(const std::string& program, std::vector<char*>& argv,
                                  int channel) {
      const int nothing = open("/dev/null", O_RDWR);
      if (nothing < 0 || dup2(nothing, STDIN_FILENO) < 0 || dup2(nothing, STDOUT_FILENO) < 0)
         _exit(127);
      // dup2 leaves the copy open across exec; a pipe already on 3 must be
      // told so itself.
      if (channel == 3 ? fcntl(3, F_SETFD, 0) < 0 : dup2(channel, 3) < 0)
         _exit(127);
      execv(program.c_str(), argv.data());
      const std::string message =
          "vecsum-report compare: cannot run " + program + ": " + std::strerror(errno) + "\n";
      if (write(STDERR_FILENO, message.data(), message.size()) < 0)
         _exit(127);
      _exit(127);
   }

   void collect(int from, pid_t child, const volatile std::sig_atomic_t& stop) {
      char buffer[8192];
      for (;;) {
         if (stop != 0) {
            failure = "was stopped";
            kill(child, SIGTERM);
            return;
         }
         pollfd ready{from, POLLIN, 0};
         const int events = poll(&ready, 1, 100);
         if (events < 0 && errno != EINTR) {
            failure = std::string("cannot be read from: ") + std::strerror(errno);
            kill(child, SIGKILL);
            return;
         }
         if (events <= 0)
            continue;
         const ssize_t got = read(from, buffer, sizeof buffer);
         if (got < 0 && errno == EINTR)
            continue;
         if (got < 0) {
            failure = std::string("cannot be read from: ") + std::strerror(errno);
            kill(child, SIGKILL);
            return;
         }
         if (got == 0)
            return;
         written.append(buffer, static_cast<std::size_t>(got));
         if (written.size() > outputLimit) {
            failure = "wrote more than " + std::to_string(outputLimit) +
                      " bytes of readings, far more than one run";
            kill(child, SIGKILL);
            return;
         }
      }
   }

   std::string written;
   std::string failure;
};

} // namespace
} // namespace vecsum
