#pragma once

// What the loader fuzz targets share: the input as a File (a seekable file in
// memory, or a pipe whose length the loaders cannot know), the sinks that take
// the place of std::cout and std::cerr, an independent reading of the file
// format that says what every load must do, and the checks of the objects
// afterwards. A broken expectation aborts, so libFuzzer keeps the input.

#include "library/File.h"
#include "library/Object.h"
#include "library/containers/Array.h"
#include "library/containers/Vector.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ios>
#include <iostream>
#include <streambuf>
#include <string>

namespace fuzz {

using Bytes = std::string;
using Array = ZKR::Containers::Array<double, ZKR::Devices::Host, int>;
using Vector = ZKR::Containers::Vector<double, ZKR::Devices::Host, int>;

// Keeps what a standard stream receives until the next clear(); nothing of it
// reaches the terminal.
class Sink : public std::streambuf {
public:
   const std::string& text() const { return received; }
   void clear() { received.clear(); }

protected:
   int_type overflow(int_type c) override {
      if (!traits_type::eq_int_type(c, traits_type::eof()))
         received.push_back(traits_type::to_char_type(c));
      return traits_type::not_eof(c);
   }

   std::streamsize xsputn(const char* s, std::streamsize n) override {
      received.append(s, static_cast<std::size_t>(n));
      return n;
   }

private:
   std::string received;
};

// Created once and never destroyed: the standard streams still point at them
// when they are flushed at exit.
inline Sink& out() {
   static Sink* sink = new Sink;
   return *sink;
}

inline Sink& err() {
   static Sink* sink = new Sink;
   return *sink;
}

inline void captureStandardStreams() {
   std::cout.rdbuf(&out());
   std::cerr.rdbuf(&err());
}

inline void clearMessages() {
   out().clear();
   err().clear();
}

// What is being done to the current input, shown when a check fails.
inline std::string& currentCase() {
   static std::string text;
   return text;
}

[[noreturn]] inline void fail(const char* condition, int line) {
   // std::cerr is one of the sinks; stdio still reaches the terminal.
   std::fprintf(stderr,
                "Harness.h:%d: check failed: %s\n  case: %s\n  standard output: \"%s\"\n"
                "  standard error: \"%s\"\n",
                line, condition, currentCase().c_str(), out().text().c_str(), err().text().c_str());
   std::abort();
}

#define FUZZ_CHECK(condition)                                                                      \
   do {                                                                                            \
      if (!(condition))                                                                            \
         ::fuzz::fail(#condition, __LINE__);                                                       \
   } while (0)

inline Bytes int32(std::int32_t value) {
   return Bytes(reinterpret_cast<const char*>(&value), sizeof(value));
}

inline std::int32_t int32At(const Bytes& bytes, std::size_t offset) {
   std::int32_t value;
   std::memcpy(&value, bytes.data() + offset, sizeof(value));
   return value;
}

inline Bytes header(const std::string& name) {
   return "ZKRMN" + int32(static_cast<std::int32_t>(name.size())) + name;
}

inline Bytes elementBytes(const Array& array) {
   if (array.getSize() == 0)
      return Bytes();
   return Bytes(reinterpret_cast<const char*>(array.getData()),
                static_cast<std::size_t>(array.getSize()) * sizeof(double));
}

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
   static MemoryFile* file = new MemoryFile;
   return *file;
}

inline MemoryFile& scratchFile() {
   static MemoryFile* file = new MemoryFile;
   return *file;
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

// ------------------------------------------------------ what a load must do --

enum class Outcome {
   Loaded,
   WrongMagic,
   WrongName,
   NegativeCount,
   SizeConflict,
   // Cut short, or a length that the rest of the file cannot hold: a line of
   // the library's own "Error: The ..." messages.
   Refused,
};

struct Expectation {
   Outcome outcome = Outcome::Refused;
   std::string message;          // the exact line, where the file format fixes it
   std::int32_t count = 0;       // Loaded: the stored element count
   std::size_t elements = 0;     // Loaded, partlyWritten: offset of the first element byte
   std::streamoff position = -1; // where a seekable stream must stand afterwards, -1: unchecked
   bool partlyWritten = false;   // Refused after reading into the array's own block
};

inline Expectation refused() {
   return Expectation{};
}

// Reads `input` as a loader must: the header for `expectedName`, then (with a
// payload) the count and the elements. `boundSize` is the current size of an
// array that bound-loads, or -1 for load. `seekable` streams refuse lengths
// that the rest of the file cannot hold before anything is read or allocated;
// others find the end by reading.
inline Expectation expect(const Bytes& input, const std::string& expectedName, bool payload,
                          bool seekable, int boundSize) {
   const std::size_t length = input.size();
   Expectation e;
   if (std::memcmp(input.data(), "ZKRMN", std::min<std::size_t>(length, 5)) != 0) {
      e.outcome = Outcome::WrongMagic;
      e.message = "Not a ZKR file (wrong magic number).\n";
      if (length >= 5)
         e.position = 5;
      return e;
   }
   if (length < 9)
      return refused();
   const std::int32_t nameLength = int32At(input, 5);
   if (nameLength < 0 || static_cast<std::size_t>(nameLength) > length - 9)
      return refused();
   const std::size_t afterName = 9 + static_cast<std::size_t>(nameLength);
   const std::string stored = input.substr(9, static_cast<std::size_t>(nameLength));
   if (stored != expectedName) {
      e.outcome = Outcome::WrongName;
      e.message =
          "Given file contains instance of " + stored + " but " + expectedName + " is expected.\n";
      e.position = static_cast<std::streamoff>(afterName);
      return e;
   }
   if (!payload) {
      e.outcome = Outcome::Loaded;
      e.position = static_cast<std::streamoff>(afterName);
      return e;
   }
   if (length - afterName < 4)
      return refused();
   const std::int32_t count = int32At(input, afterName);
   if (count < 0) {
      e.outcome = Outcome::NegativeCount;
      e.message = "Error: The size " + std::to_string(count) +
                  " of the file is not a positive number or zero.\n";
      e.position = static_cast<std::streamoff>(afterName + 4);
      return e;
   }
   const std::size_t left = length - afterName - 4;
   const bool enough = std::uint64_t(count) * sizeof(double) <= left;
   if (seekable && !enough)
      return refused();
   if (boundSize > 0 && count != boundSize) {
      e.outcome = Outcome::SizeConflict;
      e.message = "Error: The current array size is not zero (" + std::to_string(boundSize) +
                  ") and it is different from the size of the array being loaded (" +
                  std::to_string(count) + "). This is not possible. Call method reset() before.\n";
      e.position = static_cast<std::streamoff>(afterName + 4);
      return e;
   }
   if (!enough) {
      e = refused();
      // A bound load reads straight into the block it already has.
      e.partlyWritten = boundSize > 0;
      e.elements = afterName + 4;
      return e;
   }
   e.outcome = Outcome::Loaded;
   e.count = count;
   e.elements = afterName + 4;
   e.position = static_cast<std::streamoff>(e.elements + std::size_t(count) * sizeof(double));
   return e;
}

// The result, the messages and the stream position of one load.
inline void checkReport(const Expectation& e, bool result, ZKR::File& file, Medium medium) {
   FUZZ_CHECK(result == (e.outcome == Outcome::Loaded));
   switch (e.outcome) {
   case Outcome::Loaded:
      FUZZ_CHECK(out().text().empty());
      FUZZ_CHECK(err().text().empty());
      break;
   case Outcome::WrongMagic:
      FUZZ_CHECK(out().text() == e.message);
      FUZZ_CHECK(err().text().empty());
      break;
   case Outcome::Refused: {
      const std::string& line = err().text();
      FUZZ_CHECK(out().text().empty());
      FUZZ_CHECK(line.rfind("Error: The ", 0) == 0);
      FUZZ_CHECK(line.size() >= 2 && line.compare(line.size() - 2, 2, ".\n") == 0);
      FUZZ_CHECK(line.find('\n') == line.size() - 1);
      break;
   }
   default:
      FUZZ_CHECK(out().text().empty());
      FUZZ_CHECK(err().text() == e.message);
   }
   if (medium == Medium::File && e.position >= 0)
      FUZZ_CHECK(file.tellg() == std::streampos(e.position));
}

// ---------------------------------------------------------- ZKR::Object --

inline void fuzzObject(const Bytes& input) {
   inputFile().assign(input);
   for (Medium medium : {Medium::File, Medium::Pipe}) {
      for (bool bound : {false, true}) {
         currentCase() = std::string("Object ") + (bound ? "boundLoad" : "load") + " from a " +
                         toString(medium);
         ZKR::File file;
         if (!openInput(medium, input, file))
            continue;
         ZKR::Object object;
         clearMessages();
         const bool result = bound ? object.boundLoad(file) : object.load(file);
         checkReport(expect(input, "Object", false, medium == Medium::File, -1), result, file,
                     medium);

         currentCase() += ", then saved and loaded again";
         scratchFile().assign(Bytes());
         {
            ZKR::File saved;
            scratchFile().open(saved);
            FUZZ_CHECK(object.save(saved));
         }
         FUZZ_CHECK(scratchFile().contents() == header("Object"));
         ZKR::File again;
         scratchFile().open(again);
         clearMessages();
         FUZZ_CHECK(object.load(again));
         FUZZ_CHECK(out().text().empty() && err().text().empty());
      }
   }
}

// ------------------------------------------------- arrays and vectors ---

enum class Start { Empty, Owning, Shared };

inline const char* toString(Start start) {
   switch (start) {
   case Start::Empty:
      return "Empty";
   case Start::Owning:
      return "Owning";
   default:
      return "Shared";
   }
}

// Element bits that no file is likely to hold by chance: signalling NaNs with
// a payload that differs per element.
inline void fillPattern(Array& array, std::uint64_t salt) {
   for (int i = 0; i < array.getSize(); ++i) {
      const std::uint64_t bits =
          0x7ff4000000000000u | ((std::uint64_t(i) * 0x9e3779b97f4a7c15u + salt) >> 13);
      std::memcpy(array.getData() + i, &bits, sizeof(bits));
   }
}

// The object that loads, in a chosen starting state, and what it held before.
// For Shared it is bound to `owner`, the other user of the block.
template <typename A>
class Subject {
public:
   Subject(Start start, int size)
       : start(start) {
      if (start == Start::Owning) {
         array.setSize(size);
         fillPattern(array, 1);
      } else if (start == Start::Shared) {
         owner.setSize(size);
         fillPattern(owner, 2);
         array.bind(owner);
         FUZZ_CHECK(array.getShareCount() == 2);
      }
      sizeBefore = array.getSize();
      dataBefore = array.getData();
      shareBefore = array.getShareCount();
      bytesBefore = elementBytes(array);
   }

   void checkUnchanged() const {
      FUZZ_CHECK(array.getSize() == sizeBefore);
      FUZZ_CHECK(array.getData() == dataBefore);
      FUZZ_CHECK(array.getShareCount() == shareBefore);
      FUZZ_CHECK(elementBytes(array) == bytesBefore);
      if (start == Start::Shared) {
         FUZZ_CHECK(owner.getData() == dataBefore);
         FUZZ_CHECK(owner.getShareCount() == 2);
      }
   }

   // After a load that returned true.
   void checkLoaded(const Expectation& e, const Bytes& input, bool bound) const {
      const Bytes loaded =
          input.substr(e.elements, static_cast<std::size_t>(e.count) * sizeof(double));
      FUZZ_CHECK(array.getSize() == e.count);
      FUZZ_CHECK(elementBytes(array) == loaded);
      if (bound && sizeBefore != 0) {
         // Read in place: the block, its users and their view of it.
         FUZZ_CHECK(array.getData() == dataBefore);
         FUZZ_CHECK(array.getShareCount() == shareBefore);
         if (start == Start::Shared)
            FUZZ_CHECK(elementBytes(owner) == loaded);
         return;
      }
      if (e.count == 0) {
         FUZZ_CHECK(array.getData() == nullptr);
         FUZZ_CHECK(array.getShareCount() == 0);
      } else {
         FUZZ_CHECK(array.getShareCount() == 1);
      }
      if (start == Start::Owning && e.count == sizeBefore)
         FUZZ_CHECK(array.getData() == dataBefore);
      if (start == Start::Shared) {
         // The share was given up; the other user keeps the old block and values.
         FUZZ_CHECK(owner.getData() == dataBefore);
         FUZZ_CHECK(owner.getShareCount() == 1);
         FUZZ_CHECK(elementBytes(owner) == bytesBefore);
         FUZZ_CHECK(array.getData() != owner.getData() || e.count == 0);
      }
   }

   // A bound load cut short inside the elements keeps the block and its size;
   // the bytes that did arrive are in it, the others are as they were.
   void checkPartlyWritten(const Expectation& e, const Bytes& input) const {
      FUZZ_CHECK(array.getSize() == sizeBefore);
      FUZZ_CHECK(array.getData() == dataBefore);
      FUZZ_CHECK(array.getShareCount() == shareBefore);
      const Bytes arrived = input.substr(e.elements);
      const Bytes now = elementBytes(array);
      FUZZ_CHECK(arrived.size() < now.size());
      FUZZ_CHECK(now.compare(0, arrived.size(), arrived) == 0);
      FUZZ_CHECK(now.compare(arrived.size(), Bytes::npos, bytesBefore, arrived.size()) == 0);
   }

   Start start;
   A array;
   A owner;
   int sizeBefore = 0;
   const double* dataBefore = nullptr;
   int shareBefore = 0;
   Bytes bytesBefore;
};

// Saves `array`, checks the bytes, loads them into a new object and bound-loads
// them back into `array` itself: both give back every bit.
template <typename A>
void checkRoundTrip(A& array) {
   const Bytes elements = elementBytes(array);
   scratchFile().assign(Bytes());
   {
      ZKR::File file;
      scratchFile().open(file);
      FUZZ_CHECK(array.save(file));
   }
   FUZZ_CHECK(scratchFile().contents() == header(A::getType()) + int32(array.getSize()) + elements);

   clearMessages();
   A fresh;
   {
      ZKR::File file;
      scratchFile().open(file);
      FUZZ_CHECK(fresh.load(file));
   }
   FUZZ_CHECK(fresh.getSize() == array.getSize());
   FUZZ_CHECK(elementBytes(fresh) == elements);

   const double* block = array.getData();
   {
      ZKR::File file;
      scratchFile().open(file);
      FUZZ_CHECK(array.boundLoad(file));
   }
   FUZZ_CHECK(array.getData() == block);
   FUZZ_CHECK(elementBytes(array) == elements);
   FUZZ_CHECK(out().text().empty() && err().text().empty());
}

// The element count that `input` claims, if its header has the shape of one
// written for `name`; -1 otherwise.
inline std::int64_t claimedCount(const Bytes& input, const std::string& name) {
   const std::size_t afterName = 9 + name.size();
   if (input.size() < afterName + 4 || input.compare(9, name.size(), name) != 0)
      return -1;
   return int32At(input, afterName);
}

template <typename A>
void fuzzContainer(const Bytes& input) {
   inputFile().assign(input);
   const std::string name = A::getType();

   // Owning and Shared arrays of the size the input claims, and of another
   // size. Sizes stay below what the input could fill, plus one, so that the
   // objects themselves cost little memory.
   const std::int64_t claimed = claimedCount(input, name);
   const std::int64_t limit = std::int64_t(input.size() / sizeof(double)) + 1;
   const int matching = claimed > 0 && claimed <= limit ? int(claimed) : 0;
   const int other = matching == 0 ? 3 : matching == 1 ? 2 : matching - 1;
   struct {
      Start start;
      int size;
   } const starts[] = {
       {Start::Empty, 0},         {Start::Owning, matching}, {Start::Owning, other},
       {Start::Shared, matching}, {Start::Shared, other},
   };

   for (const auto& s : starts) {
      if (s.start != Start::Empty && s.size == 0)
         continue;
      for (Medium medium : {Medium::File, Medium::Pipe}) {
         for (bool bound : {false, true}) {
            currentCase() = name + ", " + toString(s.start) + " of size " + std::to_string(s.size) +
                            ", " + (bound ? "boundLoad" : "load") + " from a " + toString(medium);
            Subject<A> subject(s.start, s.size);
            ZKR::File file;
            if (!openInput(medium, input, file))
               continue;
            // Through the root class, as a caller that holds any object would.
            ZKR::Object& object = subject.array;
            clearMessages();
            const bool result = bound ? object.boundLoad(file) : object.load(file);
            const Expectation e =
                expect(input, name, true, medium == Medium::File, bound ? s.size : -1);
            checkReport(e, result, file, medium);
            if (result)
               subject.checkLoaded(e, input, bound);
            else if (e.partlyWritten)
               subject.checkPartlyWritten(e, input);
            else
               subject.checkUnchanged();

            currentCase() += ", then saved and loaded again";
            checkRoundTrip(subject.array);
         }
      }
   }
}

} // namespace fuzz
