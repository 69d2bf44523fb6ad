/*
 * Pins down, byte by byte, what saving a plain object, an array or a vector writes, and what load
 * and boundLoad make of good, damaged and foreign files. A test builds a byte string by hand or by
 * saving an object, puts it in a TempFile, loads it and compares elements, block address, share
 * count and the captured messages. A file is the five bytes ZKRMN, a four-byte name length, the
 * type name and, for containers, a four-byte count and the elements. The two loaders differ when
 * an array already holds a block: load may replace it, boundLoad writes into it or refuses. The
 * last tests cover saves that fail and the modes of File.
 */
#include "library/Object.h"
#include "library/containers/Array.h"
#include "library/containers/Vector.h"

#include "tests/support/Capture.h"
#include "tests/support/ObjectFileEncoder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Array = ZKR::Containers::Array<double, ZKR::Devices::Host, int>;
using Vector = ZKR::Containers::Vector<double, ZKR::Devices::Host, int>;
using ObjectFileEncoder::Bytes;
using ObjectFileEncoder::float64;
using ObjectFileEncoder::header;
using ObjectFileEncoder::int32;

// Spelled out here instead of taken from getType(), so a class whose type name changes fails these
// tests: files saved under the old name would no longer load. 47 characters long, which the sizes
// and messages below count on.
const std::string arrayName = "Containers::Array< double, Devices::Host, int >";
// One character longer than arrayName, 48 in all, so a vector file is one byte longer than an
// array file of the same elements.
const std::string vectorName = "Containers::Vector< double, Devices::Host, int >";

// A file in the test's temporary folder, removed again at the end of the test.
class TempFile {
public:
   // Can only be built while a test runs, because the path contains the name of the current test.
   // The counter keeps several files of one test apart.
   explicit TempFile(const Bytes& contents = Bytes())
       : path(::testing::TempDir() + "zkr-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
              std::to_string(counter++)) {
      // The unnamed stream is destroyed at the end of this statement, which flushes and closes it,
      // so the bytes are on disk before the next line opens the file.
      std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
      file.open(path, ZKR::File::defaultMode);
   }

   // Runs before the member file is closed; on POSIX systems an open file can lose its name this
   // way.
   ~TempFile() { std::remove(path.c_str()); }

   // Reads the whole file through a second stream, which leaves the read position of the first
   // alone. Without the flush, bytes still in the buffer of the first stream would be missing from
   // the result.
   Bytes contents() {
      file.flush();
      std::ifstream in(path, std::ios::binary);
      return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
   }

   std::string path;
   ZKR::File file;

private:
   // Shared by all instances, so two files alive at once in one test, as arrayFile and vectorFile
   // below, get different paths.
   static inline int counter = 0;
};

// Uses EXPECT_TRUE because the ASSERT macros cannot be used in a function that returns a value;
// after a failed save the test goes on with whatever bytes were written.
Bytes saved(const ZKR::Object& object) {
   TempFile temp;
   EXPECT_TRUE(object.save(temp.file));
   return temp.contents();
}

void fill(Array& array, std::initializer_list<double> values) {
   // Has to come before getData(), since resizing may give the array another block.
   array.setSize(int(values.size()));
   int i = 0;
   for (double value : values)
      array.getData()[i++] = value;
}

// Returns a copy, so the result does not change with later loads. An Empty array, with size 0 and
// a null pointer, gives an empty vector.
std::vector<double> elements(const Array& array) {
   return std::vector<double>(array.getData(), array.getData() + array.getSize());
}

// ---------------------------------------------------------------- layouts --

TEST(SavedBytes, PlainObjectIsTheFifteenByteHeader) {
   // 5 bytes of magic number, 4 of name length (6, lowest byte first) and 6 of name make 15. The
   // length is passed explicitly because the literal contains zero bytes, where a plain C string
   // would end.
   const Bytes bytes = saved(ZKR::Object());
   EXPECT_EQ(bytes, Bytes("ZKRMN\x06\0\0\0Object", 15));
}

TEST(SavedBytes, ArrayAndVectorOfThreeElements) {
   // The count 3, then each double with its lowest byte first: 1.5 is 0x3FF8000000000000, so its
   // file bytes end in F8 3F. Written as literals, so the check does not lean on int32() or
   // float64() being right.
   const Bytes payload = Bytes("\x03\0\0\0", 4) + Bytes("\0\0\0\0\0\0\xF8\x3F", 8) +
                         Bytes("\0\0\0\0\0\0\x08\x40", 8) + Bytes("\0\0\0\0\0\0\x39\x40", 8);
   Array array;
   fill(array, {1.5, 3.0, 25.0});
   Vector vector;
   fill(vector, {1.5, 3.0, 25.0});

   const Bytes arrayBytes = saved(array);
   // 9 bytes before the name, 47 of name, 4 of count and 3 * 8 of elements.
   EXPECT_EQ(arrayBytes.size(), 84u);
   // 0x2F is 47, the length of arrayName; the vector below has 0x30, which is 48.
   EXPECT_EQ(arrayBytes, Bytes("ZKRMN\x2F\0\0\0", 9) + arrayName + payload);
   const Bytes vectorBytes = saved(vector);
   EXPECT_EQ(vectorBytes.size(), 85u);
   EXPECT_EQ(vectorBytes, Bytes("ZKRMN\x30\0\0\0", 9) + vectorName + payload);
}

TEST(SavedBytes, EmptyArrayHasNoElementBytes) {
   EXPECT_EQ(saved(Array()), header(arrayName) + int32(0));
   // 9 + 47 + 4: the count is written even when it is 0.
   EXPECT_EQ(saved(Array()).size(), 60u);
}

// ----------------------------------------------------------------- header --

TEST(Header, LoadStopsRightAfterTheName) {
   Array array;
   Vector vector;
   // The cases below hold non-const references, hence the cast there. The cast is valid only while
   // loading a plain object changes nothing in it.
   const ZKR::Object object;
   const struct {
      ZKR::Object& object;
      std::string name;
   } cases[] = {
       {const_cast<ZKR::Object&>(object), "Object"}, {array, arrayName}, {vector, vectorName}};
   for (const auto& c : cases) {
      TempFile temp(header(c.name) + "payload");
      Capture capture;
      // The qualified name switches off virtual dispatch, so only the header part of loading runs,
      // even for the array and the vector. The name expected is still that of the actual object.
      EXPECT_TRUE(c.object.ZKR::Object::load(temp.file));
      // 15 for Object, 56 for the array and 57 for the vector: the word payload is still to be
      // read, just as a derived loader needs its elements to be.
      EXPECT_EQ(temp.file.tellg(), std::streamoff(9 + c.name.size()));
      EXPECT_EQ(capture.output() + capture.errors(), "");
   }
}

// This message goes to standard output, while the other load errors tested here go to standard
// error.
TEST(Header, WrongMagicInAnyPositionIsReportedOnStandardOutput) {
   for (int position = 0; position < 5; ++position) {
      Bytes bytes = header("Object");
      bytes[position] = 'x';
      ZKR::Object object;
      for (bool bound : {false, true}) {
         // A new file for each loader, because the load before has moved the read position.
         TempFile temp(bytes);
         Capture capture;
         EXPECT_FALSE(bound ? object.boundLoad(temp.file) : object.load(temp.file));
         EXPECT_EQ(capture.output(), "Not a ZKR file (wrong magic number).\n");
         EXPECT_EQ(capture.errors(), "");
         EXPECT_EQ(temp.file.tellg(), 5) << "nothing beyond the magic number is read";
      }
   }
}

TEST(Header, WrongTypeNamesAreReportedOnStandardError) {
   const struct {
      Bytes name;
      std::string shown;
   } cases[] = {
       {arrayName, arrayName},
       {"", ""},
       {vectorName + "x", vectorName + "x"},
       {vectorName.substr(0, 47), vectorName.substr(0, 47)},
   };
   // The names differ from the expected one in kind or in length only: empty, one character too
   // long, or one too short (47 of 48). A comparison of just the common part would accept the last
   // two.
   for (const auto& c : cases) {
      Vector vector;
      fill(vector, {4.0});
      // The count and element are valid, so only the name can cause the refusal, and 8.0 in the
      // vector would reveal that loading went on regardless.
      TempFile temp(header(c.name) + int32(1) + float64(8.0));
      Capture capture;
      EXPECT_FALSE(vector.load(temp.file));
      EXPECT_EQ(capture.errors(), "Given file contains instance of " + c.shown + " but " +
                                      vectorName + " is expected.\n");
      EXPECT_EQ(capture.output(), "");
      EXPECT_EQ(elements(vector), std::vector<double>{4.0});
   }
}

TEST(Header, ArrayFileIntoVectorAndVectorFileIntoArrayFail) {
   Array array;
   fill(array, {1.0});
   Vector vector;
   fill(vector, {2.0});
   TempFile arrayFile(saved(array));
   TempFile vectorFile(saved(vector));
   // Spans both loads, so the two messages are expected one after the other, in the order of the
   // calls.
   Capture capture;
   EXPECT_FALSE(vector.load(arrayFile.file));
   EXPECT_FALSE(array.boundLoad(vectorFile.file));
   EXPECT_EQ(capture.errors(), "Given file contains instance of " + arrayName + " but " +
                                   vectorName + " is expected.\n" +
                                   "Given file contains instance of " + vectorName + " but " +
                                   arrayName + " is expected.\n");
}

TEST(Header, BoundLoadOfAPlainObjectIsItsLoad) {
   ZKR::Object object;
   TempFile good(header("Object"));
   EXPECT_TRUE(object.boundLoad(good.file));
   // Starts with the expected name and has one more letter, so a prefix comparison would wrongly
   // accept it.
   TempFile bad(header("Objects"));
   Capture capture;
   EXPECT_FALSE(object.boundLoad(bad.file));
   EXPECT_EQ(capture.errors(), "Given file contains instance of Objects but Object is expected.\n");
}

// ------------------------------------------------------------------ load ---

TEST(Load, RoundTripGivesBackTheElements) {
   Array source;
   fill(source, {1.5, -0.0, 1e300, 5e-324});
   TempFile temp(saved(source));
   Array target;
   EXPECT_TRUE(target.load(temp.file));
   ASSERT_EQ(target.getSize(), 4);
   // Compares bytes because == treats -0.0 and 0.0 as equal and would miss a lost sign.
   EXPECT_EQ(std::memcmp(target.getData(), source.getData(), 4 * sizeof(double)), 0);
   EXPECT_EQ(target.getShareCount(), 1);
}

TEST(Load, CountZeroLeavesTheArrayEmpty) {
   for (bool bound : {false, true}) {
      Array array;
      TempFile temp(header(arrayName) + int32(0));
      EXPECT_TRUE(bound ? array.boundLoad(temp.file) : array.load(temp.file));
      EXPECT_EQ(array.getSize(), 0);
      EXPECT_EQ(array.getData(), nullptr);
   }
   // An array that already owns a block must give it up on count 0; size 0 goes with a null
   // pointer.
   Array owning;
   fill(owning, {1.0, 2.0});
   TempFile temp(header(arrayName) + int32(0));
   EXPECT_TRUE(owning.load(temp.file));
   EXPECT_EQ(owning.getSize(), 0);
   EXPECT_EQ(owning.getData(), nullptr);
}

TEST(Load, SameSizeKeepsTheBlock) {
   Array array;
   fill(array, {0.0, 0.0});
   const double* block = array.getData();
   TempFile temp(header(arrayName) + int32(2) + float64(7.0) + float64(8.0));
   EXPECT_TRUE(array.load(temp.file));
   // Pointers taken before a load of the same size stay valid as long as the block is not shared.
   EXPECT_EQ(array.getData(), block);
   EXPECT_EQ(elements(array), (std::vector<double>{7.0, 8.0}));
}

TEST(Load, SharedArrayGetsAFreshBlockAndTheOtherUserKeepsTheOldValues) {
   Array owner;
   fill(owner, {1.0, 2.0});
   Array user;
   user.bind(owner);
   TempFile temp(header(arrayName) + int32(2) + float64(7.0) + float64(8.0));
   EXPECT_TRUE(user.load(temp.file));
   // load must not write into a block that others use: user leaves it for one of its own, which
   // brings the share count of owner back to 1.
   EXPECT_NE(user.getData(), owner.getData());
   EXPECT_EQ(elements(user), (std::vector<double>{7.0, 8.0}));
   EXPECT_EQ(elements(owner), (std::vector<double>{1.0, 2.0}));
   EXPECT_EQ(owner.getShareCount(), 1);
}

TEST(BoundLoad, SharedArrayOfTheSameSizeWritesIntoTheSharedBlock) {
   Array owner;
   fill(owner, {1.0, 2.0});
   Array user;
   user.bind(owner);
   TempFile temp(header(arrayName) + int32(2) + float64(7.0) + float64(8.0));
   // The opposite of load: the values go into the common block, so owner sees 7 and 8 and both
   // stay attached to it.
   EXPECT_TRUE(user.boundLoad(temp.file));
   EXPECT_EQ(user.getData(), owner.getData());
   EXPECT_EQ(owner.getShareCount(), 2);
   EXPECT_EQ(elements(owner), (std::vector<double>{7.0, 8.0}));
}

// With no block yet there is no size to conflict with, so boundLoad allocates as load does.
TEST(BoundLoad, EmptyArrayLoadsAnySize) {
   Array array;
   TempFile temp(header(arrayName) + int32(3) + float64(1) + float64(2) + float64(3));
   EXPECT_TRUE(array.boundLoad(temp.file));
   EXPECT_EQ(elements(array), (std::vector<double>{1, 2, 3}));
}

TEST(BoundLoad, SizeConflictIsRefusedAndResetLiftsIt) {
   Array array(5);
   const double* block = array.getData();
   // 56 zero bytes are exactly 7 doubles, so the file is complete and only the conflict of 5 with
   // 7 can be the reason for refusal.
   const Bytes file = header(arrayName) + int32(7) + Bytes(56, '\0');
   {
      TempFile temp(file);
      Capture capture;
      EXPECT_FALSE(array.boundLoad(temp.file));
      EXPECT_EQ(capture.errors(),
                "Error: The current array size is not zero (5) and it is different from the size "
                "of the array being loaded (7). This is not possible. Call method reset() "
                "before.\n");
      EXPECT_EQ(array.getData(), block);
      EXPECT_EQ(array.getSize(), 5);
   }
   // Makes the array Empty, after which boundLoad takes any size.
   array.reset();
   TempFile temp(file);
   EXPECT_TRUE(array.boundLoad(temp.file));
   EXPECT_EQ(array.getSize(), 7);
}

TEST(Load, NegativeCountIsRefused) {
   for (bool bound : {false, true}) {
      Array array;
      // One element against a count of -1 would also be a size conflict, but the message expected
      // from boundLoad too is the one on the negative count, so that check has to come first.
      fill(array, {6.0});
      TempFile temp(header(arrayName) + int32(-1));
      Capture capture;
      EXPECT_FALSE(bound ? array.boundLoad(temp.file) : array.load(temp.file));
      EXPECT_EQ(capture.errors(),
                "Error: The size -1 of the file is not a positive number or zero.\n");
      EXPECT_EQ(elements(array), std::vector<double>{6.0});
   }
}

// ------------------------------------------------------------- bad input ---

// Every prefix of a valid file is refused with one line on standard error and
// leaves the array as it was (the element count is checked against the rest
// of the file before anything is allocated or read).
TEST(BadInput, EveryTruncationIsRefusedAndLeavesTheArrayUnchanged) {
   Array source;
   fill(source, {1.0, 2.0, 3.0});
   const Bytes file = saved(source);
   // The full file has 84 bytes, so the lengths run from 0 to 83 and cut it inside the magic
   // number, the name length, the name, the count and the elements.
   for (std::size_t length = 0; length < file.size(); ++length) {
      for (bool bound : {false, true}) {
         Array array;
         // Same size as the saved array, so boundLoad cannot refuse for a size conflict, and other
         // values, so even one element overwritten would show.
         fill(array, {9.0, 9.0, 9.0});
         const double* block = array.getData();
         TempFile temp(file.substr(0, length));
         Capture capture;
         EXPECT_FALSE(bound ? array.boundLoad(temp.file) : array.load(temp.file))
             << "length " << length;
         EXPECT_EQ(capture.output(), "");
         const std::string errors = capture.errors();
         EXPECT_EQ(errors.rfind("Error: The ", 0), 0u) << errors;
         // The first line break is the last character, so there is exactly one line. With no
         // message at all both sides would wrap to the same value, but the check above already
         // fails then.
         EXPECT_EQ(errors.find('\n'), errors.size() - 1) << errors;
         EXPECT_EQ(array.getData(), block);
         EXPECT_EQ(elements(array), (std::vector<double>{9.0, 9.0, 9.0}));
      }
   }
}

// Each length is held against what is left in the file. The count 2147483647 needs 17179869176
// bytes, which overflows 32 bits, so the product has to be formed in a wider type. For 2 elements,
// 8 + 7 = 15 bytes are one short of 16.
TEST(BadInput, ImpossibleLengthsAreRefusedBeforeAnyAllocation) {
   const struct {
      const char* what;
      Bytes bytes;
      std::string message;
   } cases[] = {
       {"negative name length", "ZKRMN" + int32(-5) + arrayName,
        "Error: The length -5 of the type name in the file is a negative number.\n"},
       // The nearest to zero: a check of `length < -1` would let it through.
       {"name length -1", "ZKRMN" + int32(-1) + arrayName,
        "Error: The length -1 of the type name in the file is a negative number.\n"},
       {"name longer than the file", "ZKRMN" + int32(0x7fffffff) + arrayName,
        "Error: The type name in the file is 2147483647 bytes long, but only 47 bytes are left "
        "in the file.\n"},
       // One byte more than there is: the check of the length against the
       // rest of the file, not the read of the name, refuses it.
       {"name one byte longer than the rest of the file", "ZKRMN" + int32(48) + arrayName,
        "Error: The type name in the file is 48 bytes long, but only 47 bytes are left in the "
        "file.\n"},
       {"count larger than the file", header(arrayName) + int32(0x7fffffff) + float64(1.0),
        "Error: The file holds 8 bytes of elements, but 17179869176 are needed for 2147483647 "
        "elements.\n"},
       {"one element short", header(arrayName) + int32(2) + float64(1.0) + Bytes(7, '\0'),
        "Error: The file holds 15 bytes of elements, but 16 are needed for 2 elements.\n"},
   };
   for (const auto& c : cases) {
      for (bool bound : {false, true}) {
         Array array;
         TempFile temp(c.bytes);
         Capture capture;
         EXPECT_FALSE(bound ? array.boundLoad(temp.file) : array.load(temp.file)) << c.what;
         EXPECT_EQ(capture.errors(), c.message) << c.what;
         // The array started Empty, so a null pointer shows that the refused load left no block
         // behind.
         EXPECT_EQ(array.getData(), nullptr) << c.what;
      }
   }
}

TEST(BadInput, FileThatIsNotOpenIsNamedAsSuch) {
   for (bool bound : {false, true}) {
      ZKR::File closed;
      Array array;
      fill(array, {3.0});
      ZKR::Object object;
      Capture capture;
      EXPECT_FALSE(bound ? array.boundLoad(closed) : array.load(closed));
      EXPECT_FALSE(bound ? object.boundLoad(closed) : object.load(closed));
      const std::string line = "Error: The file is not open, so nothing can be loaded from it.\n";
      // One line from the array and the same line from the plain object, with no second message
      // from the array on top.
      EXPECT_EQ(capture.errors(), line + line);
      EXPECT_EQ(capture.output(), "");
      EXPECT_EQ(elements(array), std::vector<double>{3.0});
   }
}

TEST(BadInput, AnEmptyFileEndsInsideTheMagicNumber) {
   TempFile temp;
   Array array;
   Capture capture;
   EXPECT_FALSE(array.load(temp.file));
   EXPECT_EQ(capture.errors(), "Error: The file ends inside the magic number (0 of 5 bytes).\n");
}

TEST(BadInput, TrailingBytesAfterTheElementsAreLeftUnread) {
   Array source;
   fill(source, {1.0});
   // Two saved arrays back to back, 68 bytes each (9 + 47 + 4 + 8). The first load must stop at
   // byte 68 for the second to find its magic number, so bytes beyond the count are no error.
   TempFile temp(saved(source) + saved(source));
   Array first, second;
   EXPECT_TRUE(first.load(temp.file));
   EXPECT_TRUE(second.load(temp.file));
   EXPECT_EQ(elements(second), std::vector<double>{1.0});
}

// ------------------------------------------------------------------ save ---

const std::string notOpenForSaving =
    "Error: The file is not open, so nothing can be saved to it.\n";
// Expected both for a full disk and for a file open only for reading: the file is open, but its
// bytes do not arrive.
const std::string writeFailed =
    "Error: The file could not be written (the disk may be full, or the file is open only for "
    "reading); the saved object is incomplete.\n";
// Differs from the message above in that the stream had already failed before the save began.
const std::string failedBefore = "Error: The file is in a failed state (after an earlier error or "
                                 "at its end), so nothing can be saved to it.\n";

// Every kind of object, small and large (a large payload fails inside the
// write itself, a small one only when it is flushed), into every kind of
// file that cannot take it: one line on standard error, false.
TEST(SaveFailure, IsReportedAndReturnsFalse) {
   Array small;
   fill(small, {1.5, 3.0, 25.0});
   // 1048576 doubles, 8 MB of elements.
   Vector large(1 << 20);
   std::fill(large.getData(), large.getData() + large.getSize(), 2.0);
   const ZKR::Object object;
   const Array empty;
   const struct {
      const char* what;
      const ZKR::Object& object;
   } objects[] = {{"plain object", object},
                  {"empty array", empty},
                  {"array", small},
                  {"vector of 8 MB", large}};

   const std::string existing =
       ::testing::TempDir() + "zkr-save-failure-read-only-" + std::to_string(::getpid());
   std::ofstream(existing, std::ios::binary) << "ZKRMN";
   // The message depends on the target alone: every object must report the same line, whether its
   // failure shows early or at the flush.
   struct Target {
      const char* what;
      std::function<void(ZKR::File&)> open;
      std::string message;
   };
   const Target targets[] = {
       {"a full disk", [](ZKR::File& f) { f.open("/dev/full"); }, writeFailed},
       {"a file never opened", [](ZKR::File&) {}, notOpenForSaving},
       {"a file whose folder does not exist",
        [](ZKR::File& f) { f.open("/nonexistent-folder/fresh.zkr"); }, notOpenForSaving},
       {"a file open only for reading",
        [&](ZKR::File& f) { f.open(existing, std::ios::in | std::ios::binary); }, writeFailed},
       {"a file that failed before",
        [&](ZKR::File& f) {
           // The file holds 5 bytes, so reading 6 sets the end and fail states while it remains
           // open; the save must not report it as not open.
           f.open(existing);
           char bytes[6];
           f.read(bytes, 6); // one more than there is
        },
        failedBefore},
   };
   for (const Target& target : targets) {
      for (const auto& o : objects) {
         SCOPED_TRACE(std::string(o.what) + " to " + target.what);
         // A new File for each pair, since the failed state left by one save would change the
         // message of the next.
         ZKR::File file;
         target.open(file);
         Capture capture;
         EXPECT_FALSE(o.object.save(file));
         EXPECT_EQ(capture.errors(), target.message);
         EXPECT_EQ(capture.output(), "");
      }
   }
   // A saved header begins with these same five bytes, so anything appended would show in the
   // length of the content.
   std::ifstream check(existing, std::ios::binary);
   EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(check), std::istreambuf_iterator<char>()),
             "ZKRMN")
       << "nothing was written to the file open only for reading";
   std::remove(existing.c_str());
}

TEST(SaveFailure, NoneWhereTheFileTakesEveryByte) {
   Array array;
   fill(array, {1.5, 3.0, 25.0});
   TempFile temp;
   Capture capture;
   EXPECT_TRUE(array.save(temp.file));
   EXPECT_TRUE(ZKR::Object().save(temp.file));
   EXPECT_EQ(capture.errors(), "");
   // 99 bytes: the second save continues where the first ended.
   EXPECT_EQ(temp.contents().size(), 84u + 15u);
}

// ------------------------------------------------------------------ File ---

TEST(File, CreatesAFileThatDoesNotExistYet) {
   const std::string path = ::testing::TempDir() + "zkr-fresh-" + std::to_string(::getpid());
   // Clears away a leftover from an earlier run with the same process number; otherwise creation
   // would not be tested.
   std::remove(path.c_str());
   // Once by moving a constructed File into place, once by open(): both must create the file and
   // leave it usable for writing and reading.
   for (bool construct : {true, false}) {
      Array array;
      fill(array, {4.0, 5.0});
      {
         ZKR::File file;
         if (construct)
            file = ZKR::File(path);
         else
            file.open(path);
         ASSERT_TRUE(file.is_open());
         EXPECT_TRUE(array.save(file));
         // Saving leaves the position at the end. A file stream also needs a seek between writing
         // and reading.
         file.seekg(0);
         Array loaded;
         EXPECT_TRUE(loaded.load(file));
         EXPECT_EQ(elements(loaded), (std::vector<double>{4.0, 5.0}));
      }
      std::ifstream created(path, std::ios::binary | std::ios::ate);
      // The file was closed at the end of the block above, so its size is final: 60 bytes up to
      // the count and 2 * 8 of elements.
      EXPECT_EQ(created.tellg(), std::streamoff(60 + 16));
      std::remove(path.c_str());
   }
}

TEST(File, OpensAnExistingFileWithoutTruncatingIt) {
   Array array;
   fill(array, {7.0, 8.0, 9.0});
   TempFile temp(saved(array) + "tail");
   {
      ZKR::File file(temp.path);
      ASSERT_TRUE(file.is_open());
      Array loaded;
      EXPECT_TRUE(loaded.load(file));
      EXPECT_EQ(elements(loaded), (std::vector<double>{7.0, 8.0, 9.0}));
      // Writing over the start leaves the rest as it was.
      file.seekp(0);
      // Lower case, so the overwritten bytes can be told from the original ZKR.
      file.write("zkr", 3);
   }
   // The three new bytes, the untouched MN, the rest of the saved array and the tail: a truncating
   // open would have lost all but the first three.
   EXPECT_EQ(temp.contents(), "zkrMN" + saved(array).substr(5) + "tail");
}

TEST(File, OtherModesOpenAsTheStandardStreamDoes) {
   const std::string path = ::testing::TempDir() + "zkr-missing-" + std::to_string(::getpid());
   std::remove(path.c_str());
   ZKR::File reading(path, std::ios::in | std::ios::binary);
   EXPECT_FALSE(reading.is_open()) << "a file opened for reading only is not created";
   EXPECT_FALSE(std::ifstream(path).is_open());
   {
      // Unlike the read-only open above, this one creates the missing file. The block closes it,
      // so old is on disk before the next open.
      ZKR::File truncating(path, ZKR::File::defaultMode | std::ios::trunc);
      EXPECT_TRUE(truncating.is_open());
      truncating << "old";
   }
   {
      // Appending mode writes at the end of the file without a seek, so new follows old instead of
      // replacing it.
      ZKR::File appending(path, ZKR::File::defaultMode | std::ios::app);
      appending << "new";
   }
   std::ifstream in(path);
   EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "oldnew");
   std::remove(path.c_str());
}

} // namespace
