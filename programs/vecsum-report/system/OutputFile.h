#pragma once

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vecsum {

// A file that a program writes its results to, opened before any of them
// exist: a destination that cannot be made fails at once, before any work
// is spent on what would go there.
//
// Opening creates a missing file but leaves an existing one as it is; the
// first write() replaces the contents of a regular file (unless
// keepContents() was called: then every write appends), later writes
// append. Each write() hands its whole text to the system before it returns,
// so what has been written survives the program; a write to a regular file
// that fails is undone, so that the file holds whole texts only. A regular
// file is locked (fcntl, exclusive) while it is open here: a second program
// that opens it is refused at once. Nothing seeks or reopens: a pipe
// (/dev/fd/3), a terminal or a device does just as well as a file; a FIFO
// that nothing reads is refused instead of waited for. A file that this
// object created (or emptied) and never wrote to is removed again, so that
// no empty file is left where results were expected; a file that does not
// exist yet gets its name only with its first write.
class OutputFile {
public:
   // `path` opened for writing; see failure() when it could not be.
   explicit OutputFile(std::string path)
       : name(std::move(path)) {
      // Not blocking in open(): a FIFO without a reader fails with ENXIO.
      const int flags = O_WRONLY | O_CLOEXEC | O_NONBLOCK;
      descriptor = ::open(name.c_str(), flags);
      if (descriptor < 0 && errno == ENOENT && makeUnnamed())
         return;
      if (descriptor < 0 && errno == ENOENT) {
         descriptor = ::open(name.c_str(), flags | O_CREAT | O_EXCL, 0666);
         created = descriptor >= 0;
      }
      if (descriptor < 0) {
         error = errno;
         if (error == ENXIO)
            problem = "cannot write " + name + ": it is a FIFO that no program reads";
         return;
      }
      fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
      struct stat status {};
      if (fstat(descriptor, &status) != 0) {
         error = errno;
         return;
      }
      device = status.st_dev;
      inode = status.st_ino;
      replace = isRegular = S_ISREG(status.st_mode);
      if (!isRegular)
         return;
      // A regular file is also read (contents()): the very file opened,
      // opened again for reading and writing.
      const int both =
          ::open(("/proc/self/fd/" + std::to_string(descriptor)).c_str(), O_RDWR | O_CLOEXEC);
      if (both < 0) {
         error = errno;
         return;
      }
      ::close(descriptor);
      descriptor = both;
      lock();
   }

   // Standard output as it was given: written to, never truncated or closed.
   static OutputFile standardOutput() { return OutputFile(STDOUT_FILENO, "standard output"); }

   // Descriptors 0, 1 and 2 that are closed opened on /dev/null, so that no
   // file or pipe opened later takes their place (and a child's standard
   // output, say, is not a pipe meant for something else). Standard output
   // and error are opened for reading only, so that writing them fails as
   // writing a closed descriptor does.
   static void reserveStandardDescriptors() {
      for (int fd = 0; fd <= 2; ++fd)
         if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            const int opened = ::open("/dev/null", O_RDONLY);
            if (opened >= 0 && opened != fd) {
               dup2(opened, fd);
               ::close(opened);
            }
         }
   }

   OutputFile(OutputFile&& other) noexcept
       : name(std::move(other.name))
       , descriptor(std::exchange(other.descriptor, -1))
       , owned(other.owned)
       , created(other.created)
       , unnamed(other.unnamed)
       , base(std::move(other.base))
       , replace(other.replace)
       , isRegular(other.isRegular)
       , locked(other.locked)
       , written(other.written)
       , emptied(other.emptied)
       , wholeWrites(other.wholeWrites)
       , length(other.length)
       , device(other.device)
       , inode(other.inode)
       , error(other.error)
       , problem(std::move(other.problem)) {}
   OutputFile(const OutputFile&) = delete;
   OutputFile& operator=(const OutputFile&) = delete;
   OutputFile& operator=(OutputFile&&) = delete;

   ~OutputFile() { close(); }

   // False once anything has failed: opening, locking, writing or closing.
   bool good() const { return error == 0; }

   // What failed, for a message: "cannot write NAME: REASON".
   std::string failure() const {
      return !problem.empty() ? problem : "cannot write " + name + ": " + std::strerror(error);
   }

   const std::string& path() const { return name; }

   // Whether it is a regular file (not a pipe, terminal or device).
   bool regular() const { return isRegular; }

   // Whether both are open on one file (the same device and inode), under
   // whatever names.
   bool sameFile(const OutputFile& other) const {
      if (descriptor < 0 || other.descriptor < 0)
         return false;
      if (unnamed || other.unnamed)
         return unnamed && other.unnamed && device == other.device && inode == other.inode &&
                base == other.base;
      return device == other.device && inode == other.inode;
   }

   // What a regular file holds now; empty for other files.
   std::string contents() const {
      std::string text;
      if (!isRegular || descriptor < 0)
         return text;
      char buffer[65536];
      off_t at = 0;
      for (;;) {
         const ssize_t n = pread(descriptor, buffer, sizeof buffer, at);
         if (n < 0 && errno == EINTR)
            continue;
         if (n <= 0)
            return text;
         text.append(buffer, static_cast<std::size_t>(n));
         at += n;
      }
   }

   // Writes go after what the file holds instead of replacing it.
   void keepContents() {
      replace = false;
      if (isRegular && descriptor >= 0) {
         const off_t end = lseek(descriptor, 0, SEEK_END);
         length = end < 0 ? 0 : end;
      }
   }

   // Writes all of `text`; false when that fails (or failed before). A
   // regular file is then cut back to what it held before.
   bool write(const std::string& text) {
      if (error != 0)
         return false;
      if (replace && !written) {
         if (ftruncate(descriptor, 0) != 0)
            return fail();
         emptied = true;
         length = 0;
      }
      written = true;
      std::size_t done = 0;
      while (done < text.size()) {
         const ssize_t n = ::write(descriptor, text.data() + done, text.size() - done);
         if (n < 0 && errno == EINTR)
            continue;
         if (n <= 0) {
            const int reason = n < 0 ? errno : EIO;
            if (isRegular && ftruncate(descriptor, length) == 0)
               lseek(descriptor, length, SEEK_SET);
            return fail(reason);
         }
         done += static_cast<std::size_t>(n);
      }
      length += static_cast<off_t>(text.size());
      wholeWrites = true;
      if (unnamed) {
         // The file gets its name with its first whole text.
         const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
         if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST)
               problem = "cannot write " + name + ": another program made it meanwhile";
            return fail();
         }
         unnamed = false;
      }
      return true;
   }

   // Closes the file; false when that or anything before failed. A file
   // created (or emptied) here that holds nothing written is removed.
   bool close() {
      if (descriptor >= 0 && owned) {
         const bool remove = locked && (created || emptied) && !wholeWrites && !unnamed;
         if (remove)
            unlink(name.c_str());
         if (::close(descriptor) != 0 && error == 0)
            error = errno;
      }
      descriptor = -1;
      return error == 0;
   }

private:
   OutputFile(int descriptor, std::string name)
       : name(std::move(name))
       , descriptor(descriptor)
       , owned(false) {}

   // A missing regular file made without a name (O_TMPFILE) in its
   // directory, named only when its first text is written whole: no program
   // ending, however it ends, leaves an empty file behind. False where the
   // file system cannot (descriptor < 0, errno ENOENT: made the usual way).
   bool makeUnnamed() {
      const std::string::size_type slash = name.rfind('/');
      const std::string directory = slash == std::string::npos ? "."
                                    : slash == 0               ? "/"
                                                               : name.substr(0, slash);
      base = slash == std::string::npos ? name : name.substr(slash + 1);
      const int made = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
      if (made < 0) {
         // A missing directory is the destination's failure; a file system
         // without O_TMPFILE makes the file the usual way.
         if (errno == ENOENT || errno == ENOTDIR || errno == EACCES || errno == EROFS) {
            error = errno;
            return true;
         }
         errno = ENOENT;
         return false;
      }
      descriptor = made;
      struct stat status {};
      struct stat folder {};
      if (fstat(descriptor, &status) != 0 || stat(directory.c_str(), &folder) != 0) {
         error = errno;
         return true;
      }
      // Told apart from other unnamed files by the directory and the name.
      device = folder.st_dev;
      inode = folder.st_ino;
      replace = false;
      isRegular = true;
      unnamed = true;
      // Locked already, so that it is locked the moment it has a name.
      lock();
      return true;
   }

   bool fail(int reason = errno) {
      error = reason;
      return false;
   }

   // The whole file locked for writing, or the failure that names who has
   // it.
   void lock() {
      struct flock whole {};
      whole.l_type = F_WRLCK;
      whole.l_whence = SEEK_SET;
      if (fcntl(descriptor, F_SETLK, &whole) == 0) {
         locked = true;
         return;
      }
      error = errno;
      if (error != EAGAIN && error != EACCES)
         return;
      problem = "cannot write " + name + ": another program is writing it";
      struct flock holder {};
      holder.l_type = F_WRLCK;
      holder.l_whence = SEEK_SET;
      if (fcntl(descriptor, F_GETLK, &holder) == 0 && holder.l_type != F_UNLCK &&
          holder.l_pid > 0) {
         std::string command;
         std::getline(std::ifstream("/proc/" + std::to_string(holder.l_pid) + "/comm"), command);
         problem += " (process " + std::to_string(holder.l_pid) +
                    (command.empty() ? "" : ", " + command) + ")";
      }
   }

   std::string name;
   int descriptor = -1;
   // Whether close() closes the descriptor.
   bool owned = true;
   // Whether opening made the file.
   bool created = false;
   // Whether the file has no name yet (see makeUnnamed()).
   bool unnamed = false;
   // Its name within its directory, while it has none.
   std::string base;
   // Whether the first write replaces what the file holds.
   bool replace = false;
   bool isRegular = false;
   // Whether this object holds the file's lock (and so may remove it).
   bool locked = false;
   bool written = false;
   // Whether the first write emptied the file.
   bool emptied = false;
   // Whether a write went through whole.
   bool wholeWrites = false;
   // The length of a regular file after the last whole write.
   off_t length = 0;
   dev_t device = 0;
   ino_t inode = 0;
   // The errno of the first failure; 0 while all is well.
   int error = 0;
   // A message of its own in place of the errno's.
   std::string problem;
};

} // namespace vecsum
