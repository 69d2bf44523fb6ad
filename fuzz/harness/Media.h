#pragma once

// Where the loaders of a fuzz target read from: the input as a File that is
// a seekable file in memory, or a pipe whose length the loaders cannot know;
// and a second file in memory that the round trips save into.

#include "fuzz/harness/Check.h"
#include "library/File.h"
#include "tests/support/ObjectFileEncoder.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <ios>
#include <string>

namespace fuzz {

using Bytes = ObjectFileEncoder::Bytes;

inline std::string procPath(int fd) {
   return "/proc/self/fd/" + std::to_string(fd);
}

// A regular file that lives in memory; every open() through its /proc path
// starts at offset 0, and the loaders can seek to learn its length.
class MemoryFile {
public:
   MemoryFile()
       : fd(memfd_create("zkr-fuzz", MFD_CLOEXEC)) {
      FUZZ_CHECK(fd >= 0);
   }

   ~MemoryFile() { close(fd); }

   MemoryFile(const MemoryFile&) = delete;
   MemoryFile& operator=(const MemoryFile&) = delete;

   void assign(const Bytes& bytes) {
      FUZZ_CHECK(ftruncate(fd, 0) == 0);
      std::size_t done = 0;
      while (done < bytes.size()) {
         const ssize_t written =
             pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
         FUZZ_CHECK(written > 0);
         done += static_cast<std::size_t>(written);
      }
   }

   Bytes contents() const {
      struct stat status;
      FUZZ_CHECK(fstat(fd, &status) == 0);
      Bytes bytes(static_cast<std::size_t>(status.st_size), '\0');
      std::size_t done = 0;
      while (done < bytes.size()) {
         const ssize_t got = pread(fd, &bytes[done], bytes.size() - done, static_cast<off_t>(done));
         FUZZ_CHECK(got > 0);
         done += static_cast<std::size_t>(got);
      }
      return bytes;
   }

   void open(ZKR::File& file) const {
      file.open(procPath(fd), ZKR::File::defaultMode);
      FUZZ_CHECK(file.is_open());
   }

private:
   int fd;
};

inline MemoryFile& inputFile() {
   return lasting<MemoryFile, 0>();
}

inline MemoryFile& scratchFile() {
   return lasting<MemoryFile, 1>();
}

// Opens `bytes` as a File that reads from a pipe. Every byte is in the pipe
// and its write end is closed before the File reads, so the File sees the end
// after the last byte. False if the pipe cannot hold the bytes.
inline bool openPipe(const Bytes& bytes, ZKR::File& file) {
   int ends[2];
   FUZZ_CHECK(pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0);
   const int capacity = fcntl(ends[1], F_GETPIPE_SZ);
   const bool fits = capacity > 0 && bytes.size() <= static_cast<std::size_t>(capacity);
   if (fits && !bytes.empty())
      FUZZ_CHECK(write(ends[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
   close(ends[1]);
   if (fits) {
      // A new open file description of the read end, without O_NONBLOCK.
      file.open(procPath(ends[0]), std::ios::in | std::ios::binary);
      FUZZ_CHECK(file.is_open());
   }
   close(ends[0]);
   return fits;
}

enum class Medium { File, Pipe };

inline const char* toString(Medium medium) {
   return medium == Medium::File ? "file" : "pipe";
}

// Opens the current input through `medium`; false if that medium cannot carry it.
inline bool openInput(Medium medium, const Bytes& input, ZKR::File& file) {
   if (medium == Medium::Pipe)
      return openPipe(input, file);
   inputFile().open(file);
   return true;
}

} // namespace fuzz
