#pragma once

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "programs/common/Utf8.h"
#include "programs/vecsum-report/system/Stopwatch.h"

namespace vecsum {

// The processes descended from this one, found in /proc: what a child left
// behind, even where it left the child's process group (setsid) and so
// escapes a signal to the group. This process is made the reaper of its
// children's descendants (PR_SET_CHILD_SUBREAPER): one whose parent exits
// becomes its child, not init's, and so stays within reach.
class Descendants {
public:
   struct Process {
      pid_t pid;
      std::string command; // the name in /proc/PID/comm
   };

   // Makes this process the reaper of its descendants; false where the
   // system does not allow it (then an orphan goes to init).
   static bool adopt() { return prctl(PR_SET_CHILD_SUBREAPER, 1) == 0; }

   // The children of this process now, whose descendants later calls leave
   // alone: what it ran before a child it watches.
   static std::vector<pid_t> children() {
      std::vector<pid_t> result;
      for (const Entry& entry : table())
         if (entry.parent == getpid())
            result.push_back(entry.pid);
      return result;
   }

   // The live processes descended from this one, except those descended
   // from `spared` (and `spared` themselves); zombies are reaped.
   static std::vector<Process> list(const std::vector<pid_t>& spared) {
      const std::vector<Entry> entries = table();
      std::map<pid_t, std::vector<const Entry*>> below;
      for (const Entry& entry : entries)
         below[entry.parent].push_back(&entry);
      std::vector<Process> found;
      std::vector<pid_t> pending{getpid()};
      while (!pending.empty()) {
         const pid_t parent = pending.back();
         pending.pop_back();
         for (const Entry* entry : below[parent]) {
            if (parent == getpid() &&
                std::find(spared.begin(), spared.end(), entry->pid) != spared.end())
               continue;
            if (entry->state == 'Z') {
               if (parent == getpid())
                  waitpid(entry->pid, nullptr, WNOHANG);
               continue;
            }
            found.push_back({entry->pid, entry->command});
            pending.push_back(entry->pid);
         }
      }
      return found;
   }

   // Ends every process that list(spared) finds: SIGTERM, then SIGKILL for
   // those still there after `grace` seconds, until none is left, each
   // reaped. Returns those it found first (and any they started meanwhile).
   static std::vector<Process> end(const std::vector<pid_t>& spared, double grace) {
      std::vector<Process> ended;
      const Stopwatch sent;
      for (;;) {
         const std::vector<Process> alive = list(spared);
         if (alive.empty())
            return ended;
         const bool late = sent.seconds() > grace;
         for (const Process& process : alive) {
            const bool known = std::any_of(ended.begin(), ended.end(),
                                           [&](const Process& p) { return p.pid == process.pid; });
            if (!known)
               ended.push_back(process);
            kill(process.pid, late ? SIGKILL : SIGTERM);
         }
         poll(nullptr, 0, 10);
      }
   }

   // "1234 (sleep), 1240 (sleep)": at most `shown` of them, then how many
   // more.
   static std::string names(const std::vector<Process>& processes, std::size_t shown = 8) {
      std::string text;
      for (std::size_t i = 0; i < processes.size() && i < shown; ++i)
         text += (i == 0 ? "" : ", ") + std::to_string(processes[i].pid) + " (" +
                 Utf8::shown(processes[i].command) + ")";
      if (processes.size() > shown)
         text += " and " + std::to_string(processes.size() - shown) + " more";
      return text;
   }

private:
   struct Entry {
      pid_t pid;
      pid_t parent;
      char state;
      std::string command;
   };

   // Every process of /proc that can be read, with its parent and state.
   static std::vector<Entry> table() {
      std::vector<Entry> entries;
      DIR* proc = opendir("/proc");
      if (proc == nullptr)
         return entries;
      while (const dirent* item = readdir(proc)) {
         const std::string name = item->d_name;
         if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
         std::ifstream in("/proc/" + name + "/stat");
         std::string stat;
         std::getline(in, stat);
         // "PID (COMMAND) STATE PARENT ...": the command may hold spaces
         // and parentheses, so the fields after it follow the last ')'.
         const std::string::size_type open = stat.find('('), close = stat.rfind(')');
         if (open == std::string::npos || close == std::string::npos || close < open)
            continue;
         std::istringstream rest(stat.substr(close + 1));
         char state = 0;
         long parent = 0;
         if (!(rest >> state >> parent))
            continue;
         entries.push_back({static_cast<pid_t>(std::atol(name.c_str())), static_cast<pid_t>(parent),
                            state, stat.substr(open + 1, close - open - 1)});
      }
      closedir(proc);
      return entries;
   }
};

} // namespace vecsum
