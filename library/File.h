#pragma once

#include <fstream>
#include <ios>
#include <string>

namespace ZKR {

// The binary stream that objects are saved to and loaded from. It is a plain
// std::fstream; objects only use its unformatted read() and write().
class File : public std::fstream {
public:
   static constexpr std::ios::openmode defaultMode =
       std::ios::in | std::ios::out | std::ios::binary;

   File() = default;

   explicit File(const std::string& path, std::ios::openmode mode = defaultMode) {
      open(path, mode);
   }

   // Opens `path` as std::fstream::open does, with one difference: opened for
   // both reading and writing without truncation (as by default), a file that
   // does not exist yet is created, empty, where std::fstream would open
   // nothing. An existing file is opened as it is, its contents kept.
   void open(const std::string& path, std::ios::openmode mode = defaultMode) {
      std::fstream::open(path, mode);
      const bool readWrite = (mode & std::ios::in) && (mode & std::ios::out);
      if (is_open() || !readWrite || (mode & (std::ios::trunc | std::ios::app)))
         return;
      // Opening for appending creates a missing file and never truncates one,
      // so a file that appeared in the meantime keeps its contents.
      std::ofstream(path, std::ios::out | std::ios::app | std::ios::binary).close();
      clear();
      std::fstream::open(path, mode);
   }

   // Bytes between the read position and the end of the file, or -1 when the
   // stream cannot tell (not open, failed, or not seekable). The read position
   // is left where it was.
   std::streamoff bytesLeft() {
      if (!good())
         return -1;
      const pos_type here = tellg();
      if (here == pos_type(-1))
         return -1;
      seekg(0, std::ios::end);
      const pos_type end = tellg();
      seekg(here);
      if (end == pos_type(-1) || !good()) {
         clear();
         seekg(here);
         return -1;
      }
      return end - here;
   }
};

} // namespace ZKR
