/*
 * Turns a list of runs into the text of a saved file, and tests the form of a saved checksum. The
 * list is cut into stretches of neighbouring runs with one origin, and each stretch becomes a
 * block: its origin lines, its readings cell by cell, its end line. Nothing is kept between calls.
 */
#include "programs/vecsum-report/input/SavedReadings.h"

#include "programs/common/Cell.h"

namespace vecsum {

std::string SavedReadings::cellPrefix(std::size_t run, int sum, int style, int size) {
   return std::to_string(run) + '\t' + Cell{sum, style, size}.columns() + '\t';
}

// Only neighbours share a block: origins A, A, B, A give three blocks, of indexes 0 to 1, 2 and 3.
// An empty list writes nothing.
void SavedReadings::write(std::ostream& out, const std::vector<Readings>& runs) {
   std::size_t first = 0;
   while (first < runs.size()) {
      std::size_t last = first + 1;
      while (last < runs.size() && runs[last].sameOrigin(runs[first]))
         ++last;
      writeBlock(out, runs, first, last);
      first = last;
   }
}

bool SavedReadings::isChecksum(const std::string& text) {
   const std::string prefix = "fnv1a64:";
   if (text.size() != prefix.size() + 16 || text.compare(0, prefix.size(), prefix) != 0)
      return false;
   // The cast is needed because isdigit is undefined for a negative char.
   for (std::size_t i = prefix.size(); i < text.size(); ++i)
      if (!std::isdigit(static_cast<unsigned char>(text[i])) && (text[i] < 'a' || text[i] > 'f'))
         return false;
   return true;
}

std::string SavedReadings::field(const std::string& value) {
   std::string result = value.empty() ? "unknown" : value;
   for (char& c : result)
      if (c == '\t' || c == '\n' || c == '\r')
         c = ' ';
   return result;
}

void SavedReadings::writeBlock(std::ostream& out, const std::vector<Readings>& runs,
                               std::size_t first, std::size_t last) {
   // The first run speaks for the whole block, repetitions included, so the range must not be
   // empty.
   const Readings& origin = runs[first];
   out << magic << '\n';
   for (const Field& f : fields)
      out << f.key << '\t' << field(origin.*f.value) << '\n';
   for (const OptionalField& f : optionalFields) {
      if (f.text != nullptr && !(origin.*f.text).empty())
         out << f.key << '\t' << field(origin.*f.text) << '\n';
      if (f.number != nullptr && origin.*f.number > 0)
         out << f.key << '\t' << origin.*f.number << '\n';
   }
   out << "repetitions\t" << origin.repetitions << '\n';
   out << "runs\t" << last - first << '\n';
   out << columns << '\n';
   // Run numbers restart at 1 in each block: with first 3 and last 5, index 4 is written as run 2.
   for (std::size_t run = first; run < last; ++run) {
      const BenchmarkResults& results = runs[run].results;
      for (const auto& [sum, style, size] : Cell::all())
         out << cellPrefix(run - first + 1, sum, style, size)
             << Format::exact(results.cycles[sum][style][size]) << '\t'
             << Format::exact(results.cpuTime[sum][style][size]) << '\n';
   }
   out << end << '\n';
}

} // namespace vecsum
