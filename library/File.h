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

   explicit File(const std::string& path, std::ios::openmode mode = defaultMode)
       : std::fstream(path, mode) {}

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
