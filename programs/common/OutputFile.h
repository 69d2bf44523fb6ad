#pragma once

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vecsum {
namespace {

// A file that a program writes its results to, opened before any of them
// exist: a destination that cannot be made fails at once, before any work
// is spent on what would go there.
//
// Opening creates a missing file but leaves an existing one as it is; the
// first write() replaces the contents of a regular file, later writes
// append. Each write() hands its whole text to the system before it returns,
// so what has been written survives the program. Nothing seeks or reopens:
// a pipe (/dev/fd/3), a terminal or a device does just as well as a file.
// A file that this object created and never wrote to is removed again, so
// that no empty file is left where results were expected.
class OutputFile {
public:
   // `path` opened for writing; see failure() when it could not be.
   explicit OutputFile(std::string path)
       : name(std::move(path)) {
      descriptor = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (descriptor >= 0)
         created = true;
      else if (errno == EEXIST)
         descriptor = ::open(name.c_str(), O_WRONLY | O_CLOEXEC);
      if (descriptor < 0) {
         error = errno;
         return;
      }
      struct stat status {};
      replace = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
   }

   // Standard output as it was given: written to, never truncated or closed.
   static OutputFile standardOutput() { return OutputFile(STDOUT_FILENO, "standard output"); }

   OutputFile(OutputFile&& other) noexcept
       : name(std::move(other.name))
       , descriptor(std::exchange(other.descriptor, -1))
       , owned(other.owned)
       , created(other.created)
       , replace(other.replace)
       , written(other.written)
       , error(other.error) {}
   OutputFile(const OutputFile&) = delete;
   OutputFile& operator=(const OutputFile&) = delete;
   OutputFile& operator=(OutputFile&&) = delete;

   ~OutputFile() { close(); }

   // False once anything has failed: opening, writing or closing.
   bool good() const { return error == 0; }

   // What failed, for a message: "cannot write NAME: REASON".
   std::string failure() const { return "cannot write " + name + ": " + std::strerror(error); }

   // Writes all of `text`; false when that fails (or failed before).
   bool write(const std::string& text) {
      if (error != 0)
         return false;
      if (replace && !written && ftruncate(descriptor, 0) != 0)
         return fail();
      written = true;
      std::size_t done = 0;
      while (done < text.size()) {
         const ssize_t n = ::write(descriptor, text.data() + done, text.size() - done);
         if (n < 0 && errno == EINTR)
            continue;
         if (n <= 0)
            return n < 0 ? fail() : fail(EIO);
         done += static_cast<std::size_t>(n);
      }
      return true;
   }

   // Closes the file; false when that or anything before failed. A file
   // created here and never written is removed.
   bool close() {
      if (descriptor >= 0 && owned) {
         if (::close(descriptor) != 0 && error == 0)
            error = errno;
         if (created && !written)
            unlink(name.c_str());
      }
      descriptor = -1;
      return error == 0;
   }

private:
   OutputFile(int descriptor, std::string name)
       : name(std::move(name))
       , descriptor(descriptor)
       , owned(false) {}

   bool fail(int reason = errno) {
      error = reason;
      return false;
   }

   std::string name;
   int descriptor = -1;
   // Whether close() closes the descriptor.
   bool owned = true;
   // Whether opening made the file.
   bool created = false;
   // Whether the first write replaces what the file holds.
   bool replace = false;
   bool written = false;
   // The errno of the first failure; 0 while all is well.
   int error = 0;
};

} // namespace
} // namespace vecsum
