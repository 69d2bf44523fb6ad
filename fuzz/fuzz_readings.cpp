// Arbitrary bytes for the reader of vecsum-report's inputs (reports of
// vecsum-bench and saved readings). Whatever it accepts is saved as
// SavedReadings writes it and must read back as the same runs; saving those
// again gives the very same text.
#include "fuzz/harness/Check.h"
#include "programs/common/Layout.h"
#include "programs/vecsum-report/input/ParseError.h"
#include "programs/vecsum-report/input/Readings.h"
#include "programs/vecsum-report/input/ReadingsReader.h"
#include "programs/vecsum-report/input/SavedReadings.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using vecsum::Readings;

// Where the runs of a report come from; the report itself does not say.
Readings reportOrigin() {
   Readings origin;
   origin.processor = "Fuzzing Processor @ 1.00GHz";
   origin.compiler = "Clang 14.0.6";
   origin.flags = "-O2 -g";
   return origin;
}

// A value of an origin as it reads back from a saved file: a line holds no
// tab or line end, so they are written as spaces, and an empty value as
// "unknown" (which reads back as empty only for the time taken).
std::string asSaved(const std::string& value, bool taken) {
   if (value.empty())
      return taken ? value : "unknown";
   std::string result = value;
   for (char& c : result)
      if (c == '\t' || c == '\n' || c == '\r')
         c = ' ';
   return result;
}

bool sameReadings(const Readings& read, const Readings& back) {
   for (int sum = 0; sum < vecsum::Layout::sumCount; ++sum)
      for (int style = 0; style < vecsum::Layout::styleCount; ++style)
         for (int size = 0; size < vecsum::Layout::sizeCount; ++size)
            if (read.results.cycles[sum][style][size] != back.results.cycles[sum][style][size] ||
                read.results.cpuTime[sum][style][size] != back.results.cpuTime[sum][style][size])
               return false;
   return read.repetitions == back.repetitions &&
          asSaved(read.processor, false) == back.processor &&
          asSaved(read.compiler, false) == back.compiler &&
          asSaved(read.flags, false) == back.flags && asSaved(read.taken, true) == back.taken;
}

std::string saved(const std::vector<Readings>& runs) {
   std::ostringstream out;
   vecsum::SavedReadings::write(out, runs);
   return out.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
   const vecsum::ReadingsReader reader(reportOrigin());
   std::vector<Readings> runs;
   {
      std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
      const std::optional<vecsum::ParseError> error = reader.read(in, "input", runs);
      FUZZ_CHECK(error.has_value() == runs.empty());
      if (error)
         return 0;
   }

   const std::string text = saved(runs);
   std::vector<Readings> back;
   std::istringstream in(text);
   const std::optional<vecsum::ParseError> error = reader.read(in, "saved", back);
   fuzz::currentCase() = "the accepted runs, saved and read again" +
                         (error ? " (refused: " + error->message() + ")" : std::string()) +
                         "; the saved text:\n" + text;
   FUZZ_CHECK(!error);
   FUZZ_CHECK(back.size() == runs.size());
   for (std::size_t run = 0; run < runs.size(); ++run)
      FUZZ_CHECK(sameReadings(runs[run], back[run]));
   FUZZ_CHECK(saved(back) == text);
   return 0;
}
