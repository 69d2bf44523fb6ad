// Writes the seed corpora of the fuzz targets into the folder given as the
// only argument. object-files/: files saved by a plain Object and by arrays
// and vectors of a few sizes, with elements of every kind of bit pattern.
// readings/: a report of vecsum-bench, saved readings of runs from two
// origins, and both in one input.
#include "library/File.h"
#include "library/Object.h"
#include "library/containers/Array.h"
#include "library/containers/Vector.h"
#include "programs/common/Layout.h"
#include "programs/vecsum-bench/Report.h"
#include "programs/vecsum-report/input/Readings.h"
#include "programs/vecsum-report/input/SavedReadings.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

// Readings of every magnitude that the tables hold.
BenchmarkResults results(long double scale) {
   BenchmarkResults r{};
   for (int sum = 0; sum < 2; ++sum)
      for (int style = 0; style < 3; ++style)
         for (int size = 0; size < 6; ++size) {
            r.cycles[sum][style][size] = scale * (1 + sum) * (10 + 37 * style + 1000 * size);
            r.cpuTime[sum][style][size] = r.cycles[sum][style][size] * 3.7e-10L;
         }
   return r;
}

bool write(const std::string& path, const std::string& text) {
   std::ofstream out(path, std::ios::binary | std::ios::trunc);
   return out << text && out.flush();
}

bool saveReadings(const std::string& folder) {
   std::ostringstream report;
   printReport(report, results(1));
   vecsum::Readings first;
   first.results = results(3);
   first.processor = "AMD EPYC";
   first.compiler = "GNU 12.2.0";
   first.flags = "-O3 -mavx2";
   first.taken = "2024-05-01T12:34:56Z";
   vecsum::Readings second = first;
   second.results = results(1000);
   second.repetitions = 200000;
   second.taken.clear();
   std::ostringstream saved;
   vecsum::SavedReadings::write(saved, {first, first, second});
   return write(folder + "/report", report.str()) && write(folder + "/saved", saved.str()) &&
          write(folder + "/both", report.str() + "\n" + saved.str());
}

} // namespace

int main(int argc, char** argv) {
   if (argc != 2) {
      std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
      return 2;
   }
   const std::string objects = std::string(argv[1]) + "/object-files";
   const std::string readings = std::string(argv[1]) + "/readings";
   if ((mkdir(objects.c_str(), 0777) == 0 || errno == EEXIST) &&
       (mkdir(readings.c_str(), 0777) == 0 || errno == EEXIST) &&
       saveTo(objects + "/object", ZKR::Object()) && saveSizes<Array>(objects, "array") &&
       saveSizes<Vector>(objects, "vector") && saveReadings(readings))
      return 0;
   std::fprintf(stderr, "%s: cannot write the seeds into %s\n", argv[0], argv[1]);
   return 1;
}
