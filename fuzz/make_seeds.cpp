// Writes the seed corpora of the fuzz targets into the folder given as the
// only argument. object-files/: files saved by a plain Object and by arrays
// and vectors of a few sizes, with elements of every kind of bit pattern.
// readings/: a report of vecsum-bench, saved readings of runs from two
// origins, and both in one input. outputs/: those, and runs of odd texts.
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

// The seeds of the outputs' target: the readings above after an even byte,
// and runs of the faults' texts (bytes that are no UTF-8, line ends, an
// override) as fields after an odd one: each a length byte and its bytes.
bool saveOutputSeeds(const std::string& readings, const std::string& folder) {
   for (const char* name : {"report", "saved", "both"}) {
      std::ifstream in(readings + "/" + name, std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      if (!write(folder + "/" + name, std::string(1, '\0') + text.str()))
         return false;
   }
   const char* const texts[][8] = {
       {"", "AMD \xc3\x28", "GNU", "-O3", "x\xffy", "\xff\xfe", "/tmp/\xed\xa0\x80", "\xc0\xaf"},
       {"busy\n", "AMD\nEPYC", "GNU\t12", "-O3\r", "before", "a\nb\tc", "/x\ty", "v1"},
       {"\xe2\x80\xae",
        "\xe2\x80\xae"
        "AMD",
        "<script>", "\"&'",
        "abc\xe2\x80\xae"
        "def",
        "h\xe2\x81\xa7", "]]>", "\xef\xbf\xbe"},
   };
   int number = 0;
   for (const auto& fields : texts) {
      std::string seed(1, '\1');
      for (const char* field : fields)
         seed += static_cast<char>(std::strlen(field)) + std::string(field);
      // Repetitions, the number of runs, then cycles and seconds.
      for (int i = 0; i < 2 + 2 * 72 * 3; ++i)
         for (int byte = 0; byte < 8; ++byte)
            seed += static_cast<char>((i * 37 + byte * 11 + number) & 0xff);
      if (!write(folder + "/fields-" + std::to_string(++number), seed))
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
   const std::string objects = std::string(argv[1]) + "/object-files";
   const std::string readings = std::string(argv[1]) + "/readings";
   const std::string outputs = std::string(argv[1]) + "/outputs";
   if ((mkdir(objects.c_str(), 0777) == 0 || errno == EEXIST) &&
       (mkdir(readings.c_str(), 0777) == 0 || errno == EEXIST) &&
       (mkdir(outputs.c_str(), 0777) == 0 || errno == EEXIST) &&
       saveTo(objects + "/object", ZKR::Object()) && saveSizes<Array>(objects, "array") &&
       saveSizes<Vector>(objects, "vector") && saveReadings(readings) &&
       saveOutputSeeds(readings, outputs))
      return 0;
   std::fprintf(stderr, "%s: cannot write the seeds into %s\n", argv[0], argv[1]);
   return 1;
}
