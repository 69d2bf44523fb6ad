#pragma once

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "programs/vecsum-report/system/NameClaim.h"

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
   explicit OutputFile(std::string path);

   // Standard output as it was given: written to, never truncated or closed.
   static OutputFile standardOutput() { return OutputFile(STDOUT_FILENO, "standard output"); }

   // Descriptors 0, 1 and 2 that are closed opened on /dev/null, so that no
   // file or pipe opened later takes their place (and a child's standard
   // output, say, is not a pipe meant for something else). Standard output
   // and error are opened for reading only, so that writing them fails as
   // writing a closed descriptor does.
   static void reserveStandardDescriptors();

   OutputFile(OutputFile&& other) noexcept
       : name(std::move(other.name))
       , descriptor(std::exchange(other.descriptor, -1))
       , owned(other.owned)
       , created(other.created)
       , unnamed(other.unnamed)
       , taken(other.taken)
       , claim(std::move(other.claim))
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
   std::string failure() const;

   const std::string& path() const { return name; }

   // Whether it is a regular file (not a pipe, terminal or device).
   bool regular() const { return isRegular; }

   // The status of the file that is open, for its device and inode; false
   // when nothing is open or the file has no name yet.
   bool identity(struct stat& status) const;

   // Whether the first write failed because another program made a file
   // of the same name meanwhile (one that does not claim names).
   bool nameTaken() const { return taken; }

   // Whether both are open on one file (the same device and inode), under
   // whatever names.
   bool sameFile(const OutputFile& other) const;

   // What a regular file holds now; empty for other files.
   std::string contents() const;

   // Writes go after what the file holds instead of replacing it.
   void keepContents();

   // Writes all of `text`; false when that fails (or failed before). A
   // regular file is then cut back to what it held before.
   bool write(const std::string& text);

   // After the first write found the name taken (nameTaken()): gives the
   // file, which holds that write whole, the name `other` instead, if no
   // file has it. True when it has it now; then the file is written on as
   // if opened under that name.
   bool nameAs(const std::string& other);

   // Closes the file; false when that or anything before failed. A file
   // created (or emptied) here that holds nothing written is removed.
   bool close();

private:
   OutputFile(int descriptor, std::string name)
       : name(std::move(name))
       , descriptor(descriptor)
       , owned(false) {}

   // A missing regular file made without a name (O_TMPFILE) in its
   // directory, named only when its first text is written whole: no program
   // ending, however it ends, leaves an empty file behind. False where the
   // file system cannot (descriptor < 0, errno ENOENT: made the usual way).
   bool makeUnnamed();

   // A symbolic link to nothing: writing through it would make a file
   // elsewhere, only at the end; refused now. False when `name` is none.
   bool dangling();

   bool fail(int reason = errno);

   // The whole file locked for writing, or the failure that names who has
   // it.
   void lock();

   std::string name;
   int descriptor = -1;
   // Whether close() closes the descriptor.
   bool owned = true;
   // Whether opening made the file.
   bool created = false;
   // Whether the file has no name yet (see makeUnnamed()).
   bool unnamed = false;
   // Whether another program gave the file's name to a file of its own
   // before this one's first write.
   bool taken = false;
   // The claim on the name while the file has none.
   NameClaim claim;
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
