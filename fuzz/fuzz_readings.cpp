// Arbitrary bytes for the reader of vecsum-report's inputs (reports of
// vecsum-bench and saved readings). Whatever it accepts is saved as
// SavedReadings writes it and must read back: as many runs, each with the
// same readings bit for bit and the same repetitions, and with origins that
// save as the very same text again.
#include "fuzz/harness/Check.h"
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

std::string saved(const std::vector<Readings>& runs) {
   std::ostringstream out;
   vecsum::SavedReadings::write(out, runs);
   return out.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
   const vecsum::ReadingsReader reader;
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
   for (std::size_t run = 0; run < runs.size(); ++run) {
      FUZZ_CHECK(back[run].sameReadings(runs[run]));
      FUZZ_CHECK(back[run].repetitions == runs[run].repetitions);
   }
   FUZZ_CHECK(saved(back) == text);
   return 0;
}
