#pragma once

#include <cstddef>
#include <string>

#include "programs/common/Cell.h"
#include "programs/common/Layout.h"

namespace vecsum {

// The 72 readings of one run of the benchmark, the repetition count behind
// each of them and where they come from. A text that is empty (a size that is
// 0) is not known: a report of vecsum-bench tells none of them, saved readings
// of older versions not the label, host, binary or source.
struct Readings {
   BenchmarkResults results{};
   long repetitions = Layout::defaultRepetitions;
   std::string processor;
   std::string compiler;
   std::string flags;
   // When the run was taken (UTC, ISO 8601); empty when not known.
   std::string taken;
   // The name the user gave the runs (--label).
   std::string label;
   // The host name of the machine.
   std::string host;
   // The program that measured: its path as the system names it, its size
   // in bytes and a checksum of its contents ("fnv1a64:" and 16 hexadecimal
   // digits).
   std::string binary;
   long binarySize = 0;
   std::string checksum;
   // The version of the source it was built from (git describe), where known.
   std::string source;
   // The clock of the CPU times: "process" (CLOCK_PROCESS_CPUTIME_ID, user
   // and system time) for runs of vecsum-report from this version on; empty
   // for the user time of getrusage, which vecsum-bench and earlier versions
   // read.
   std::string cpuClock;
   // The rate of the time-stamp counter measured during the run, in whole
   // MHz; 0 where not known.
   long tscMhz = 0;

   // Where the run was read ("file:line" of its first reading); empty for
   // runs taken in this process. Not part of the origin.
   std::string where;
   // The significant digits of the readings: 2 for a report of the
   // benchmark, 0 for full precision (saved readings).
   int digits = 0;

   // True when both runs come from the same machine, build and session.
   bool sameOrigin(const Readings& other) const {
      return repetitions == other.repetitions && processor == other.processor &&
             compiler == other.compiler && flags == other.flags && taken == other.taken &&
             label == other.label && host == other.host && binary == other.binary &&
             binarySize == other.binarySize && checksum == other.checksum &&
             source == other.source && cpuClock == other.cpuClock && tscMhz == other.tscMhz;
   }

   // Whether `text` may name runs: 1 to 64 characters (of UTF-8: bytes
   // that do not continue a character), no control character (tabs and
   // line ends included), no space at either end, and not "unknown", which
   // saved readings give for no label.
   static bool isLabel(const std::string& text) {
      if (text.empty() || text == "unknown" || text.front() == ' ' || text.back() == ' ')
         return false;
      std::size_t characters = 0;
      for (const char c : text) {
         const unsigned char byte = static_cast<unsigned char>(c);
         if (byte < 0x20 || byte == 0x7f)
            return false;
         characters += (byte & 0xc0) != 0x80 ? 1 : 0;
      }
      return characters <= 64;
   }

   // The same 72 readings, bit for bit.
   bool sameReadings(const Readings& other) const {
      for (const auto& [sum, style, size] : Cell::all())
         if (results.cycles[sum][style][size] != other.results.cycles[sum][style][size] ||
             results.cpuTime[sum][style][size] != other.results.cpuTime[sum][style][size])
            return false;
      return true;
   }
};

} // namespace vecsum
