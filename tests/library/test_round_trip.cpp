// Saving and loading keep every bit of every element: NaN payloads and signs,
// signalling NaNs (which a copy through a floating-point register could
// quiet), both zeros, both infinities, subnormals and random bit patterns, at
// sizes 0, 1 and a million, through every way of loading, from a seekable file
// and from a pipe (a stream whose length the loaders cannot know).
#include "library/File.h"
#include "library/containers/Array.h"
#include "library/containers/Vector.h"

#include "tests/support/ObjectFileEncoder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using Array = ZKR::Containers::Array<double, ZKR::Devices::Host, int>;
using Vector = ZKR::Containers::Vector<double, ZKR::Devices::Host, int>;
using ObjectFileEncoder::Bytes;
using ObjectFileEncoder::header;
using Bits = std::vector<std::uint64_t>;

const struct {
   const char* name;
   std::uint64_t bits;
} specials[] = {
    {"quiet NaN with payload 1", 0x7ff8000000000001u},
    {"quiet NaN with every payload bit set", 0x7fffffffffffffffu},
    {"default quiet NaN", 0x7ff8000000000000u},
    {"negative default quiet NaN", 0xfff8000000000000u},
    {"negative quiet NaN with payload", 0xfff800000dead001u},
    {"signalling NaN with payload 1", 0x7ff0000000000001u},
    {"signalling NaN with every payload bit set", 0x7ff7ffffffffffffu},
    {"negative signalling NaN with payload 1", 0xfff0000000000001u},
    {"negative signalling NaN with payload", 0xfff4000000abc000u},
    {"+0", 0x0000000000000000u},
    {"-0", 0x8000000000000000u},
    {"+infinity", 0x7ff0000000000000u},
    {"-infinity", 0xfff0000000000000u},
    {"smallest subnormal", 0x0000000000000001u},
    {"largest subnormal", 0x000fffffffffffffu},
    {"negative smallest subnormal", 0x8000000000000001u},
    {"negative largest subnormal", 0x800fffffffffffffu},
    {"smallest normal", 0x0010000000000000u},
    {"largest finite", 0x7fefffffffffffffu},
    {"negative largest finite", 0xffefffffffffffffu},
    {"1.5", 0x3ff8000000000000u},
};

constexpr int million = 1000000;

// The special values first and last, random doubles in between: random bit
// patterns (any sign, exponent and payload) alternating with values drawn
// over many orders of magnitude.
Bits manyElements(int size) {
   Bits bits(static_cast<std::size_t>(size));
   std::mt19937_64 random(20240917);
   std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
   std::uniform_int_distribution<int> exponent(-1074, 1023);
   for (std::size_t i = 0; i < bits.size(); ++i) {
      if (i % 2 == 0) {
         bits[i] = random();
      } else {
         const double value = std::ldexp(mantissa(random), exponent(random));
         std::memcpy(&bits[i], &value, sizeof(value));
      }
   }
   const std::size_t count = std::size(specials);
   for (std::size_t i = 0; i < count && 2 * count <= bits.size(); ++i) {
      bits[i] = specials[i].bits;
      bits[bits.size() - 1 - i] = specials[i].bits;
   }
   return bits;
}

template <typename A>
void assign(A& array, const Bits& bits) {
   array.setSize(static_cast<int>(bits.size()));
   if (!bits.empty())
      std::memcpy(static_cast<void*>(array.getData()), bits.data(), bits.size() * sizeof(double));
}

bool sameBits(const double* data, const Bits& bits) {
   return bits.empty() || std::memcmp(data, bits.data(), bits.size() * sizeof(double)) == 0;
}

Bits bitsOf(const Array& array) {
   Bits bits(static_cast<std::size_t>(array.getSize()));
   if (!bits.empty())
      std::memcpy(bits.data(), array.getData(), bits.size() * sizeof(double));
   return bits;
}

std::string temporaryPath() {
   static int counter = 0;
   return ::testing::TempDir() + "zkr-round-trip-" + std::to_string(getpid()) + "-" +
          std::to_string(counter++);
}

Bytes readAll(const std::string& path) {
   std::ifstream in(path, std::ios::binary | std::ios::ate);
   const std::streamoff size = in.tellg();
   if (size < 0) {
      ADD_FAILURE() << "cannot read " << path;
      return Bytes();
   }
   Bytes bytes(static_cast<std::size_t>(size), '\0');
   in.seekg(0);
   in.read(&bytes[0], static_cast<std::streamsize>(bytes.size()));
   EXPECT_EQ(in.gcount(), static_cast<std::streamsize>(bytes.size()));
   return bytes;
}

Bytes saved(const ZKR::Object& object) {
   const std::string path = temporaryPath();
   {
      ZKR::File file(path, ZKR::File::defaultMode | std::ios::trunc);
      EXPECT_TRUE(file.is_open());
      EXPECT_TRUE(object.save(file));
   }
   Bytes bytes = readAll(path);
   std::remove(path.c_str());
   return bytes;
}

// Bytes on disk, opened as a File: seekable, so the loaders know what is left.
class DiskFile {
public:
   explicit DiskFile(const Bytes& bytes)
       : path(temporaryPath()) {
      std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
      file.open(path, ZKR::File::defaultMode);
   }

   ~DiskFile() { std::remove(path.c_str()); }

   std::string path;
   ZKR::File file;
};

// Bytes that arrive through a pipe, written by a thread of their own: the
// File cannot seek, so the loaders learn where it ends only by reading.
class PipeFile {
public:
   explicit PipeFile(Bytes contents)
       : bytes(std::move(contents)) {
      // A load that stops early must fail its checks, not kill the writer.
      static const bool ignoreBrokenPipes = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
      EXPECT_TRUE(ignoreBrokenPipes);
      int ends[2];
      if (pipe2(ends, O_CLOEXEC) != 0) {
         ADD_FAILURE() << "pipe2: " << std::strerror(errno);
         return;
      }
      file.open("/proc/self/fd/" + std::to_string(ends[0]), std::ios::in | std::ios::binary);
      EXPECT_TRUE(file.is_open());
      close(ends[0]);
      writer = std::thread([this, end = ends[1]] {
         std::size_t done = 0;
         while (done < bytes.size()) {
            const ssize_t written = write(end, bytes.data() + done, bytes.size() - done);
            if (written <= 0)
               break;
            done += static_cast<std::size_t>(written);
         }
         close(end);
      });
   }

   ~PipeFile() {
      file.close();
      if (writer.joinable())
         writer.join();
   }

   ZKR::File file;

private:
   Bytes bytes;
   std::thread writer;
};

enum class Medium { Disk, Pipe };

// How the loading object starts out, and which loader it calls.
enum class Start { Empty, OwningSameSize, OwningOtherSize, SharedSameSize };

const struct Way {
   const char* name;
   Start start;
   bool bound;
} ways[] = {
    {"load into an Empty object", Start::Empty, false},
    {"load into an object owning a block of the same size", Start::OwningSameSize, false},
    {"load into an object owning a block of another size", Start::OwningOtherSize, false},
    {"load into an object sharing a block of the same size", Start::SharedSameSize, false},
    {"boundLoad into an Empty object", Start::Empty, true},
    {"boundLoad into an object owning a block of the same size", Start::OwningSameSize, true},
    {"boundLoad into an object sharing a block of the same size", Start::SharedSameSize, true},
};

// Saves `bits` as an A, checks the file's element bytes, loads the file in
// `way` through `medium` and checks the loaded elements (and, for a shared
// block, what the other user of the block sees).
template <typename A>
void checkRoundTrip(const Bits& bits, const Way& way, Medium medium) {
   const int size = static_cast<int>(bits.size());
   if (size == 0 && (way.start == Start::OwningSameSize || way.start == Start::SharedSameSize))
      return; // an object of size 0 is Empty

   A source;
   assign(source, bits);
   const Bytes file = saved(source);
   ASSERT_EQ(file.size(), header(A::getType()).size() + 4 + bits.size() * sizeof(double));
   // Compared as a whole: a failure would print megabytes.
   ASSERT_TRUE(file == ObjectFileEncoder::file(
                           A::getType(), reinterpret_cast<const double*>(bits.data()), bits.size()))
       << "the file is the header, the count and the in-memory image of the elements";

   // Whatever the object held before differs from the file in every element.
   Bits before(bits);
   for (std::uint64_t& b : before)
      b = ~b;
   A target;
   A other; // the other user of a shared block
   if (way.start == Start::OwningSameSize) {
      assign(target, before);
   } else if (way.start == Start::OwningOtherSize) {
      assign(target, Bits(before.size() + 3, 0x7ff4000000000123u));
   } else if (way.start == Start::SharedSameSize) {
      assign(other, before);
      target.bind(other);
   }
   const double* block = target.getData();

   bool loaded = false;
   if (medium == Medium::Disk) {
      DiskFile disk(file);
      loaded = way.bound ? target.boundLoad(disk.file) : target.load(disk.file);
   } else {
      PipeFile pipe(file);
      loaded = way.bound ? target.boundLoad(pipe.file) : target.load(pipe.file);
   }
   ASSERT_TRUE(loaded);
   ASSERT_EQ(target.getSize(), size);
   EXPECT_TRUE(sameBits(target.getData(), bits));
   if (way.start == Start::OwningSameSize) {
      EXPECT_EQ(target.getData(), block) << "an owned block of the right size is kept";
   }
   if (way.start == Start::SharedSameSize) {
      if (way.bound) {
         EXPECT_EQ(target.getData(), block);
         EXPECT_TRUE(sameBits(other.getData(), bits)) << "the other user sees the loaded bits";
         EXPECT_EQ(other.getShareCount(), 2);
      } else {
         EXPECT_NE(target.getData(), block);
         EXPECT_EQ(bitsOf(other), before) << "the other user keeps the old bits";
         EXPECT_EQ(target.getShareCount(), 1);
      }
   }
}

template <typename A>
void checkEveryWay(const Bits& bits) {
   for (const Way& way : ways) {
      for (Medium medium : {Medium::Disk, Medium::Pipe}) {
         SCOPED_TRACE(std::string(way.name) +
                      (medium == Medium::Disk ? ", from disk" : ", from a pipe"));
         checkRoundTrip<A>(bits, way, medium);
      }
   }
}

template <typename A>
class RoundTrip : public ::testing::Test {};

using Classes = ::testing::Types<Array, Vector>;

// Names the typed tests after the class they run on ("Array", "Vector").
struct ClassName {
   template <typename A>
   static std::string GetName(int) {
      return std::is_same<A, Array>::value ? "Array" : "Vector";
   }
};
TYPED_TEST_SUITE(RoundTrip, Classes, ClassName);

TYPED_TEST(RoundTrip, EverySpecialValueAloneKeepsItsBits) {
   for (const auto& special : specials) {
      SCOPED_TRACE(special.name);
      checkEveryWay<TypeParam>(Bits{special.bits});
   }
}

TYPED_TEST(RoundTrip, NoElements) {
   checkEveryWay<TypeParam>(Bits());
}

TYPED_TEST(RoundTrip, AMillionElementsKeepTheirBits) {
   checkEveryWay<TypeParam>(manyElements(million));
}

// An array file and a vector file of the same elements differ in the header
// only: the type name (and its length); the count and the element bytes are
// the same.
TEST(ArrayAndVectorFiles, DifferOnlyInTheHeader) {
   for (const Bits& bits : {Bits(), Bits{specials[0].bits}, manyElements(million)}) {
      SCOPED_TRACE("size " + std::to_string(bits.size()));
      Array array;
      assign(array, bits);
      Vector vector;
      assign(vector, bits);
      const Bytes arrayFile = saved(array);
      const Bytes vectorFile = saved(vector);
      const Bytes arrayHeader = header(Array::getType());
      const Bytes vectorHeader = header(Vector::getType());
      ASSERT_EQ(arrayHeader.size(), 56u);
      ASSERT_EQ(vectorHeader.size(), 57u);
      ASSERT_EQ(arrayFile.size(), 56 + 4 + bits.size() * sizeof(double));
      ASSERT_EQ(vectorFile.size(), arrayFile.size() + 1);
      EXPECT_EQ(std::memcmp(arrayFile.data(), arrayHeader.data(), 56), 0);
      EXPECT_EQ(std::memcmp(vectorFile.data(), vectorHeader.data(), 57), 0);
      EXPECT_EQ(std::memcmp(arrayFile.data() + 56, vectorFile.data() + 57, arrayFile.size() - 56),
                0);
   }
}

} // namespace
