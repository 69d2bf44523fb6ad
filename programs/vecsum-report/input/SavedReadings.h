#pragma once

#include <cctype>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "programs/common/Format.h"
#include "programs/common/Layout.h"
#include "programs/vecsum-report/input/Readings.h"

namespace vecsum {

// The file that --save writes: readings at full precision, with where they
// come from, in lines of tab-separated fields.
//
//   vecsum-report readings 1
//   processor<TAB>Intel(R) Xeon(R) Processor @ 2.60GHz
//   compiler<TAB>GNU 12.2.0
//   flags<TAB>-O3 -mavx2 -mfma -ffp-contract=off -Wall -Wextra -Wpedantic
//   taken<TAB>2024-05-01T12:34:56Z
//   label<TAB>before the change                  (each of these six
//   host<TAB>bench-3                             only where known)
//   binary<TAB>/home/me/build/bin/vecsum-report
//   binary_size<TAB>1203456
//   binary_checksum<TAB>fnv1a64:8f3a0c55e1d2b7a4
//   source<TAB>v0.1-12-g1b46660-dirty
//   cpu_clock<TAB>process                      (and these two likewise)
//   tsc_mhz<TAB>2596
//   repetitions<TAB>1000000
//   runs<TAB>5
//   run<TAB>vectors<TAB>style<TAB>size<TAB>cycles<TAB>cpu_seconds
//   1<TAB>2<TAB>dynamic vectors<TAB>10<TAB>12345678<TAB>0.00456700000000000012
//   ... 36 lines per run: run by run, then sum, style and size in the report's order
//   end
//
// Cycles (whole numbers) and CPU seconds are written with 21 significant
// digits, which reads back as the very same long double; `taken` is UTC in
// ISO 8601, or "unknown". The eight lines after `taken` are left out where
// their value is not known, and files written before they existed hold none:
// both read as not known (for cpu_clock: the user time of getrusage). Runs of different origins
// (machine, build, date, repetitions, label) go into consecutive blocks of this shape; --run writes
// one block per run as each run finishes, so that a file cut short by an interruption still holds
// whole blocks.
class SavedReadings {
public:
   static constexpr const char* magic = "vecsum-report readings 1";
   static constexpr const char* columns = "run\tvectors\tstyle\tsize\tcycles\tcpu_seconds";
   static constexpr const char* end = "end";

   // The origin lines, in their order; each is the key, a tab and the value.
   struct Field {
      const char* key;
      std::string Readings::*value;
   };
   static constexpr Field fields[] = {{"processor", &Readings::processor},
                                      {"compiler", &Readings::compiler},
                                      {"flags", &Readings::flags},
                                      {"taken", &Readings::taken}};

   // The lines that may follow `taken`, in their order, each written only
   // where its value is known: a text, or (binary_size) a number.
   struct OptionalField {
      const char* key;
      std::string Readings::*text;
      long Readings::*number;
   };
   static constexpr OptionalField optionalFields[] = {
       {"label", &Readings::label, nullptr},
       {"host", &Readings::host, nullptr},
       {"binary", &Readings::binary, nullptr},
       {"binary_size", nullptr, &Readings::binarySize},
       {"binary_checksum", &Readings::checksum, nullptr},
       {"source", &Readings::source, nullptr},
       {"cpu_clock", &Readings::cpuClock, nullptr},
       {"tsc_mhz", nullptr, &Readings::tscMhz}};

   // The fixed fields that begin line `run`'s reading of one cell, up to and
   // including the tab before the cycles.
   static std::string cellPrefix(std::size_t run, int sum, int style, int size);

   static void write(std::ostream& out, const std::vector<Readings>& runs);

   // A checksum as saved: "fnv1a64:" and 16 lowercase hexadecimal digits.
   static bool isChecksum(const std::string& text);

private:
   // A value on one line, its bytes kept (SavedText); never empty.
   static std::string field(const std::string& value);

   static void writeBlock(std::ostream& out, const std::vector<Readings>& runs, std::size_t first,
                          std::size_t last);
};

} // namespace vecsum
