#pragma once

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <istream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "programs/common/Format.h"
#include "programs/common/Layout.h"
#include "programs/vecsum-report/input/ParseError.h"
#include "programs/vecsum-report/input/Readings.h"
#include "programs/vecsum-report/input/SavedReadings.h"

namespace vecsum {

// Reads runs from text that is a sequence of whole documents, each either a
// complete report of vecsum-bench (four tables, 25 lines) or a block of saved
// readings (SavedReadings), and checks every line of them. The first line that
// is not what belongs there stops the reading with a ParseError.
//
// A report tells neither its machine nor its build: its runs have the
// benchmark's default repetition count and nothing else of their origin is
// known (never this tool's own, which may well be another build). Every run
// read notes where it was read (Readings::where).
class ReadingsReader {
public:
   // The longest line read, in bytes; the longest valid one (a processor
   // name or the flags of a build) is far shorter.
   static constexpr std::size_t maxLine = 4096;

   // CPU seconds of one measurement: 0 (a clock too coarse to see it), or
   // from the smallest normal double up to a year of 365.25 days, far
   // longer than any measurement takes. Every figure made from readings in
   // this range is a finite double, and none that is not 0 rounds to 0.
   static constexpr long double minSeconds = DBL_MIN;
   static constexpr long double maxSeconds = 31557600;
   static bool secondsInRange(long double value) {
      return value == 0 || (value >= minSeconds && value <= maxSeconds);
   }

   // Appends the runs of `in` to `runs`; `name` names the input in errors.
   // On an error `runs` is left as it was.
   std::optional<ParseError> read(std::istream& in, const std::string& name,
                                  std::vector<Readings>& runs) const;

   // Appends the runs of the file `path` (standard input for "-") to `runs`.
   // Empty when all of it was read; otherwise the message of what was wrong:
   // a file that cannot be opened, a directory, or the first wrong line.
   std::string read(const std::string& path, std::vector<Readings>& runs) const;

private:
   // The two halves of a report, as vecsum-bench writes them.
   using Section = report::Section;
   static constexpr const Section (&sections)[2] = report::sections;

   // The lines of one input, numbered from 1.
   class Lines {
   public:
      Lines(std::istream& in, std::string name)
          : in(in)
          , name(std::move(name)) {}

      bool atEnd() { return in.peek() == std::char_traits<char>::eof(); }

      // Passes over empty lines.
      void skipEmpty() {
         while (in.peek() == '\n') {
            in.get();
            ++number;
         }
      }

      // The next line, without its newline. At the end of input, or on a
      // last line without a newline, an error; `expected` tells what belongs
      // on the line. A line longer than maxLine is refused after maxLine
      // bytes, and so is a control character other than a tab (a byte of
      // binary input), as soon as it is read: no input makes the reading
      // take more memory than a line.
      std::optional<ParseError> take(std::string& line, const std::string& expected) {
         if (atEnd())
            return ParseError{name, number + 1, expected,
                              in.bad() ? "a read error" : "end of input"};
         line.clear();
         ++number;
         std::streambuf& source = *in.rdbuf();
         for (;;) {
            const int c = source.sbumpc();
            if (c == std::char_traits<char>::eof()) {
               in.setstate(std::ios::eofbit);
               return error("a newline at the end of the line", "end of input");
            }
            if (c == '\n')
               return std::nullopt;
            if ((c < 0x20 && c != '\t') || c == 0x7f) {
               char byte[16];
               std::snprintf(byte, sizeof byte, "0x%02x", static_cast<unsigned>(c));
               return error("text", std::string("the byte ") + byte + " (not text) in column " +
                                        std::to_string(line.size() + 1));
            }
            if (line.size() == maxLine)
               return error("a line of at most " + std::to_string(maxLine) + " bytes",
                            "a longer line");
            line.push_back(static_cast<char>(c));
         }
      }

      // take() and a check that the line is `exact`.
      std::optional<ParseError> expect(const std::string& exact, const std::string& description) {
         std::string line;
         if (auto failure = take(line, description))
            return failure;
         if (line != exact)
            return error(description, Format::excerpt(line));
         return std::nullopt;
      }

      // An error on the line taken last.
      ParseError error(const std::string& expected, const std::string& found) const {
         return ParseError{name, number, expected, found};
      }

      // "name:N" of the line taken last, or of the one `ahead` lines after it.
      std::string here(long ahead = 0) const { return name + ":" + std::to_string(number + ahead); }

   private:
      std::istream& in;
      std::string name;
      long number = 0;
   };

   // A cell of a report: a non-negative number exactly as the report prints
   // it, at precision 2 in general notation.
   static bool readCell(const std::string& text, long double& value);

   // Cycles, wherever they come from: a whole number from 1 to the largest
   // count of the time-stamp counter (2^64 - 1). A timed stretch of at least
   // one repetition never takes 0 cycles: 0 is a broken timer.
   static bool wholeCycles(long double value);

   // Cycles as saved: a decimal whole number without sign or leading zeros,
   // from 1 to 2^64 - 1.
   static bool readCycles(const std::string& text, long double& value);

   // CPU seconds as saved: decimal digits, optionally a point and more
   // digits, optionally an exponent (0.5, 0.00331200000000020366997,
   // 2.5e-07); no sign in front, no hexadecimal, no inf or nan; finite.
   static bool readSeconds(const std::string& text, long double& value);

   // A number as strtold reads it: the whole text, finite and in range.
   static bool readNumber(const std::string& text, long double& value);

   // When saved runs were taken: UTC in ISO 8601 to the second
   // (2024-05-01T12:34:56Z), a real time of the calendar; or "unknown" for
   // runs that did not tell, read as empty.
   static bool readTaken(std::string& text);

   // "CPU seconds of 0 or from ... to ... (a year)", for a message.
   static std::string secondsRange();

   // What a value may escape, after the description of its line.
   static constexpr const char* escapes =
       " (a backslash only in \\\\, \\t, \\n, \\r or \\x and two hexadecimal digits)";

   static std::string header() { return report::header; }

   static std::vector<std::string> split(const std::string& text);

   static std::optional<ParseError> readRow(Lines& lines, int style, bool cycles,
                                            long double (&row)[Layout::sizeCount]);

   // The rest of a report whose first line has been read.
   static std::optional<ParseError> readReport(Lines& lines, std::vector<Readings>& runs);

   // A line "key<TAB>value"; the value must not be empty.
   static std::optional<ParseError> readField(Lines& lines, const std::string& key,
                                              const std::string& what, std::string& value);

   static std::optional<ParseError> readCountField(Lines& lines, const std::string& key,
                                                   long& value);

   static std::string countDescription(const std::string& key);

   // The line "key<TAB>count" taken last, `line`.
   static std::optional<ParseError> countValue(const Lines& lines, const std::string& line,
                                               const std::string& key, long& value);

   // The value `text` of the optional line `field`, taken last, into `run`;
   // "unknown" reads as not known.
   static std::optional<ParseError> readOptional(const Lines& lines,
                                                 const SavedReadings::OptionalField& field,
                                                 const std::string& text, Readings& run);

   // The rest of a block of saved readings whose first line has been read.
   static std::optional<ParseError> readSaved(Lines& lines, std::vector<Readings>& runs);

   // The origin lines of a saved block, from processor to repetitions.
   static std::optional<ParseError> readOrigin(Lines& lines, Readings& origin);

   static std::optional<ParseError> readSavedCell(Lines& lines, Readings& run, std::size_t number,
                                                  int sum, int style, int size);
};

} // namespace vecsum
