/*
 * Takes a destination from its path to an open, locked descriptor in the constructor, appends
 * whole texts to it with write(), and decides in close() whether its name stays. A missing file
 * normally starts as an unnamed inode that the first complete write() links to the path; where
 * that is not possible it is created under its name at once. Nothing throws on a failed system
 * call: error and problem keep the failure, later writes then return false, and failure() words
 * it. length marks the end of the last whole text, the point a failed write is cut back to.
 */
#include "programs/vecsum-report/system/OutputFile.h"

namespace vecsum {

OutputFile::OutputFile(std::string path)
    : name(std::move(path)) {
   // Not blocking in open(): a FIFO without a reader fails with ENXIO.
   const int flags = O_WRONLY | O_CLOEXEC | O_NONBLOCK;
   // Opened without O_CREAT first, so that ENOENT tells a missing file from an existing one. A
   // link to nothing gives ENOENT too, hence dangling() is asked before anything is made.
   descriptor = ::open(name.c_str(), flags);
   if (descriptor < 0 && errno == ENOENT && dangling())
      return;
   if (descriptor < 0 && errno == ENOENT && makeUnnamed())
      return;
   if (descriptor < 0 && errno == ENOENT) {
      // O_EXCL makes this fail with EEXIST if the file has appeared since the first open, so
      // created is true only for a file made here.
      descriptor = ::open(name.c_str(), flags | O_CREAT | O_EXCL, 0666);
      created = descriptor >= 0;
   }
   if (descriptor < 0) {
      error = errno;
      if (error == ENXIO)
         problem = "cannot write " + name + ": it is a FIFO that no program reads";
      return;
   }
   // From here on writes should wait for a slow pipe reader; left non-blocking, a full pipe would
   // give EAGAIN, which write() takes for a failure.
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
   // Must follow the close above: a process loses its fcntl locks on a file as soon as it closes
   // any descriptor of that file.
   lock();
}

void OutputFile::reserveStandardDescriptors() {
   for (int fd = 0; fd <= 2; ++fd)
      if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
         const int opened = ::open("/dev/null", O_RDONLY);
         // open() gives the lowest free number, which is normally fd itself as the loop goes
         // upwards; otherwise the descriptor is moved there.
         if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            ::close(opened);
         }
      }
}

std::string OutputFile::failure() const {
   return !problem.empty() ? problem : "cannot write " + name + ": " + std::strerror(error);
}

bool OutputFile::identity(struct stat& status) const {
   return descriptor >= 0 && !unnamed && fstat(descriptor, &status) == 0;
}

bool OutputFile::sameFile(const OutputFile& other) const {
   if (descriptor < 0 || other.descriptor < 0)
      return false;
   // While unnamed, device and inode are those of the directory, so out/a and out/b differ only in
   // base.
   if (unnamed || other.unnamed)
      return unnamed && other.unnamed && device == other.device && inode == other.inode &&
             base == other.base;
   return device == other.device && inode == other.inode;
}

std::string OutputFile::contents() const {
   std::string text;
   if (!isRegular || descriptor < 0)
      return text;
   char buffer[65536];
   off_t at = 0;
   for (;;) {
      // pread leaves the file position alone, so the next write() still appends where the last one
      // ended.
      const ssize_t n = pread(descriptor, buffer, sizeof buffer, at);
      if (n < 0 && errno == EINTR)
         continue;
      if (n <= 0)
         return text;
      text.append(buffer, static_cast<std::size_t>(n));
      at += n;
   }
}

void OutputFile::keepContents() {
   replace = false;
   if (isRegular && descriptor >= 0) {
      // The seek puts the next write behind the old contents, and length makes those contents
      // survive a failed write.
      const off_t end = lseek(descriptor, 0, SEEK_END);
      length = end < 0 ? 0 : end;
   }
}

bool OutputFile::write(const std::string& text) {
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
      // A result of 0 sets no errno and would loop forever, so it counts as EIO. The reason is
      // saved before ftruncate and lseek can overwrite errno.
      if (n <= 0) {
         const int reason = n < 0 ? errno : EIO;
         // With length 100 and a text of 60 bytes that stops after 40, the file is cut from 140
         // back to 100 and the position follows.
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
      // linkat never replaces an existing name. After EEXIST the text is still whole in the
      // unnamed file, which is what lets nameAs() link it elsewhere and clear the error.
      if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
         if (errno == EEXIST) {
            problem = "cannot write " + name + ": another program made it meanwhile";
            taken = true;
         }
         return fail();
      }
      unnamed = false;
   }
   return true;
}

bool OutputFile::nameAs(const std::string& other) {
   if (!taken || !unnamed || descriptor < 0)
      return false;
   const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
   if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, other.c_str(), AT_SYMLINK_FOLLOW) != 0)
      return false;
   name = other;
   unnamed = false;
   taken = false;
   error = 0;
   problem.clear();
   return true;
}

bool OutputFile::close() {
   if (descriptor >= 0 && owned) {
      // An unnamed file vanishes with its descriptor and needs no unlink. A named one is removed
      // while the lock is still held, before the close gives it up.
      const bool remove = locked && (created || emptied) && !wholeWrites && !unnamed;
      if (remove)
         unlink(name.c_str());
      if (::close(descriptor) != 0 && error == 0)
         error = errno;
   }
   claim.release();
   descriptor = -1;
   return error == 0;
}

// True means the matter is settled, be it with a descriptor or with error set; only false sends
// the constructor on to create the file by name.
bool OutputFile::makeUnnamed() {
   const std::string::size_type slash = name.rfind('/');
   // "out/a.txt" gives "out", "a.txt" gives "." and "/a.txt" gives "/".
   const std::string directory = slash == std::string::npos ? "."
                                 : slash == 0               ? "/"
                                                            : name.substr(0, slash);
   base = slash == std::string::npos ? name : name.substr(slash + 1);
   // The name is claimed before any work is done for it: a second
   // program that is to make the same file is refused now, not when it
   // has results to write.
   struct stat folder {};
   if (::stat(directory.c_str(), &folder) == 0) {
      claim = NameClaim(folder, base);
      if (!claim.held()) {
         error = EBUSY;
         problem = "cannot write " + name + ": another program is writing it" + claim.holderText();
         return true;
      }
   }
   const int made = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
   if (made < 0) {
      // A missing directory is the destination's failure; a file system
      // without O_TMPFILE makes the file the usual way.
      if (errno == ENOENT || errno == ENOTDIR || errno == EACCES || errno == EROFS) {
         error = errno;
         return true;
      }
      // The constructor goes on only while errno is ENOENT, so the reason O_TMPFILE failed is
      // replaced.
      errno = ENOENT;
      return false;
   }
   descriptor = made;
   struct stat status {};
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

bool OutputFile::dangling() {
   struct stat link {};
   if (lstat(name.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
      return false;
   char target[4096];
   // readlink adds no terminating null, so the string is built from the returned length.
   const ssize_t length = readlink(name.c_str(), target, sizeof target - 1);
   error = ENOENT;
   problem = "cannot write " + name + ": it is a symbolic link to " +
             (length > 0 ? std::string(target, static_cast<std::size_t>(length))
                         : std::string("a missing file")) +
             ", which does not exist";
   return true;
}

bool OutputFile::fail(int reason) {
   error = reason;
   return false;
}

void OutputFile::lock() {
   struct flock whole {};
   whole.l_type = F_WRLCK;
   whole.l_whence = SEEK_SET;
   if (fcntl(descriptor, F_SETLK, &whole) == 0) {
      locked = true;
      return;
   }
   error = errno;
   // Both values mean that someone else has a conflicting lock; any other errno is reported with
   // its own text.
   if (error != EAGAIN && error != EACCES)
      return;
   problem = "cannot write " + name + ": another program is writing it";
   struct flock holder {};
   holder.l_type = F_WRLCK;
   holder.l_whence = SEEK_SET;
   // F_GETLK overwrites the struct with the conflicting lock, or with F_UNLCK if it has gone
   // meanwhile; then the message names no process.
   if (fcntl(descriptor, F_GETLK, &holder) == 0 && holder.l_type != F_UNLCK && holder.l_pid > 0) {
      std::string command;
      std::getline(std::ifstream("/proc/" + std::to_string(holder.l_pid) + "/comm"), command);
      problem += " (process " + std::to_string(holder.l_pid) +
                 (command.empty() ? "" : ", " + command) + ")";
   }
}

} // namespace vecsum
