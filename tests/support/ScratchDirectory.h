#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

// A fresh directory for the files of one test, removed with everything in it
// at the end.
class ScratchDirectory {
public:
   ScratchDirectory() {
      const char* base = std::getenv("TMPDIR");
      std::string pattern = std::string(base && *base ? base : "/tmp") + "/vecsum-report.XXXXXX";
      if (!mkdtemp(pattern.data()))
         throw std::runtime_error("cannot make a scratch directory");
      root = pattern;
   }
   ~ScratchDirectory() {
      std::error_code ignored;
      std::filesystem::remove_all(root, ignored);
   }
   ScratchDirectory(const ScratchDirectory&) = delete;
   ScratchDirectory& operator=(const ScratchDirectory&) = delete;

   const std::string& path() const { return root; }
   std::string path(const std::string& name) const { return root + "/" + name; }

   // Writes `text` to the file `name` and returns its path.
   std::string write(const std::string& name, const std::string& text) const {
      std::ofstream(path(name), std::ios::binary) << text;
      return path(name);
   }

   std::string read(const std::string& name) const {
      std::ifstream in(path(name), std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      return text.str();
   }

private:
   std::string root;
};
