#pragma once

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

// One run of a program to its end: its arguments, its standard input and
// working directory; what it wrote to standard output and standard error and
// its exit status (-1 when it did not exit by itself), or the signal that
// ended it.
class ProgramRun {
public:
   // `meanwhile`, when given, is called with the program's process id while
   // the program runs (to send it a signal, say).
   ProgramRun(const std::vector<std::string>& command, const std::string& input = "",
              const std::string& directory = ".",
              const std::function<void(pid_t)>& meanwhile = nullptr) {
      char inputName[] = "/tmp/vecsum-report-in.XXXXXX";
      char outName[] = "/tmp/vecsum-report-out.XXXXXX";
      char errName[] = "/tmp/vecsum-report-err.XXXXXX";
      const int inFd = mkstemp(inputName), outFd = mkstemp(outName), errFd = mkstemp(errName);
      if (inFd < 0 || outFd < 0 || errFd < 0)
         throw std::runtime_error("cannot make the files of a program run");
      std::ofstream(inputName, std::ios::binary) << input;
      const pid_t child = fork();
      if (child == 0) {
         std::vector<char*> arguments;
         for (const std::string& argument : command)
            arguments.push_back(const_cast<char*>(argument.c_str()));
         arguments.push_back(nullptr);
         if (chdir(directory.c_str()) != 0 || dup2(inFd, 0) < 0 || dup2(outFd, 1) < 0 ||
             dup2(errFd, 2) < 0)
            _exit(127);
         execv(arguments[0], arguments.data());
         _exit(127);
      }
      if (child > 0 && meanwhile)
         meanwhile(child);
      int waited = 0;
      if (child < 0 || waitpid(child, &waited, 0) != child)
         throw std::runtime_error("cannot run " + command.front());
      status = WIFEXITED(waited) ? WEXITSTATUS(waited) : -1;
      signal = WIFSIGNALED(waited) ? WTERMSIG(waited) : 0;
      out = contents(outName);
      err = contents(errName);
      for (const int fd : {inFd, outFd, errFd})
         close(fd);
      for (const char* name : {inputName, outName, errName})
         unlink(name);
   }

   int status = -1;
   int signal = 0;
   std::string out;
   std::string err;

private:
   static std::string contents(const char* name) {
      std::ifstream in(name, std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      return text.str();
   }
};

// Waits until `done()` or a minute has passed; false when it never was.
template <typename Done>
bool waitFor(Done done) {
   const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
   while (!done()) {
      if (std::chrono::steady_clock::now() > until)
         return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
   }
   return true;
}
