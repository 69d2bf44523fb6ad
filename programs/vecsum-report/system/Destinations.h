#pragma once

#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "programs/vecsum-report/system/OutputFile.h"

namespace vecsum {

// The files one command reads and writes, each known by its device and
// inode whatever name it goes by: standard output, the files it writes
// (--save, --svg, ...) and its inputs. Two outputs that are one file, or an
// output that is an input, would write over each other (a summary into the
// readings saved beside it, a chart over the runs it was drawn from); the
// first such pair is found before any work is done. A device of
// characters (a terminal, /dev/null) keeps no contents to write over and is
// left out, and so are two inputs that are one file (a run read twice is
// refused where the runs are read).
class Destinations {
public:
   // An output named by `option` (such as "--save"), open in `file`; not
   // counted while the file has no name (it has no inode of its own yet).
   void output(const std::string& option, const OutputFile& file) {
      struct stat status {};
      if (file.identity(status) && !S_ISCHR(status.st_mode))
         places.push_back({option, file.path(), status.st_dev, status.st_ino});
   }

   // An output named by `option`, found by its path; not counted when it
   // does not exist.
   void output(const std::string& option, const std::string& path) {
      struct stat status {};
      if (::stat(path.c_str(), &status) == 0 && !S_ISCHR(status.st_mode))
         places.push_back({option, path, status.st_dev, status.st_ino});
   }

   void standardOutput() { descriptor("standard output", "", STDOUT_FILENO); }

   // An input, "-" for standard input.
   void input(const std::string& path) {
      if (path == "-")
         return descriptor("", "standard input", STDIN_FILENO);
      struct stat status {};
      if (::stat(path.c_str(), &status) == 0 && !S_ISCHR(status.st_mode))
         places.push_back({"", path, status.st_dev, status.st_ino});
   }

   // "--save and --svg name one file, a.txt and b.txt", "--save mix.txt and
   // standard output name one file", "the input runs.txt and --svg runs.txt
   // name one file": the first pair that is one file; empty when none is.
   std::string collision() const {
      for (std::size_t i = 0; i < places.size(); ++i)
         for (std::size_t j = i + 1; j < places.size(); ++j) {
            const Place& a = places[i];
            const Place& b = places[j];
            if (a.device != b.device || a.inode != b.inode || (a.role.empty() && b.role.empty()))
               continue;
            if (isOption(a) && isOption(b))
               return a.role + " and " + b.role + " name one file, " + a.name + " and " + b.name;
            return describe(a) + " and " + describe(b) + " name one file";
         }
      return "";
   }

private:
   struct Place {
      std::string role; // the option, "standard output", or empty for an input
      std::string name;
      dev_t device;
      ino_t inode;
   };

   static bool isOption(const Place& place) { return place.role.rfind("--", 0) == 0; }

   static std::string describe(const Place& place) {
      if (place.role.empty())
         return place.name == "standard input" ? "standard input" : "the input " + place.name;
      if (!isOption(place))
         return place.role;
      return place.role + " " + place.name;
   }

   void descriptor(const std::string& role, const std::string& name, int fd) {
      struct stat status {};
      if (fstat(fd, &status) == 0 && !S_ISCHR(status.st_mode))
         places.push_back({role, name, status.st_dev, status.st_ino});
   }

   std::vector<Place> places;
};

} // namespace vecsum
