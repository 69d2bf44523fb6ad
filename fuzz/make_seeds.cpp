// Writes the seed corpus of the loader fuzz targets into the folder given as
// the only argument: files saved by a plain Object and by arrays and vectors
// of a few sizes, with elements of every kind of bit pattern.
#include "library/File.h"
#include "library/Object.h"
#include "library/containers/Array.h"
#include "library/containers/Vector.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

using Array = ZKR::Containers::Array<double, ZKR::Devices::Host, int>;
using Vector = ZKR::Containers::Vector<double, ZKR::Devices::Host, int>;

const std::uint64_t patterns[] = {
    0x3ff8000000000000u, // 1.5
    0x8000000000000000u, // -0
    0x7ff0000000000000u, // infinity
    0x7ff8000000000001u, // quiet NaN with a payload
    0xfff0000000000abcu, // negative signalling NaN
    0x0000000000000001u, // smallest subnormal
    0xc0ffee0123456789u,
};

bool saveTo(const std::string& path, const ZKR::Object& object) {
   ZKR::File file(path, ZKR::File::defaultMode | std::ios::trunc);
   return file.is_open() && object.save(file) && file.flush();
}

template <typename A>
bool saveSizes(const std::string& folder, const char* prefix) {
   for (int size : {0, 1, 3, 17}) {
      A array(size);
      for (int i = 0; i < size; ++i)
         std::memcpy(array.getData() + i, &patterns[i % 7], sizeof(double));
      if (!saveTo(folder + "/" + prefix + "-" + std::to_string(size), array))
         return false;
   }
   return true;
}

} // namespace

int main(int argc, char** argv) {
   if (argc != 2) {
      std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
      return 2;
   }
   const std::string folder = argv[1];
   if (saveTo(folder + "/object", ZKR::Object()) && saveSizes<Array>(folder, "array") &&
       saveSizes<Vector>(folder, "vector"))
      return 0;
   std::fprintf(stderr, "%s: cannot write the seeds into %s\n", argv[0], folder.c_str());
   return 1;
}
