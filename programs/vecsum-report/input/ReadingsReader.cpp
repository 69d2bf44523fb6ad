/*
 * Reads runs from text that holds printed reports, saved readings or a mix of both, one document
 * after another. The first line of a document decides which parser takes over, and the parsers
 * draw their lines in a fixed order from one shared Lines object. The first line that does not fit
 * ends the reading with a ParseError that tells the place, what was expected and what was found.
 * Runs collect in local lists and reach the caller's list only once the whole input has been read,
 * so a failed input adds nothing to it.
 */
#include "programs/vecsum-report/input/ReadingsReader.h"

#include "programs/common/Cell.h"
#include "programs/vecsum-report/input/SavedText.h"

namespace vecsum {

std::optional<ParseError> ReadingsReader::read(std::istream& in, const std::string& name,
                                               std::vector<Readings>& runs) const {
   Lines lines{in, name};
   std::vector<Readings> read;
   const std::string start = Format::quoted(sections[0].title) + " (the start of a report) or " +
                             Format::quoted(SavedReadings::magic) +
                             " (the start of saved readings)";
   // Each pass reads one document. The end of input is accepted only after the first one, so an
   // empty input fails in `take` with the message about a missing start.
   for (;;) {
      // Empty lines may stand before, between and after the documents.
      lines.skipEmpty();
      // Every input holds at least one run.
      if (!read.empty() && lines.atEnd())
         break;
      // From the second document on, the input might also have ended here, and the message says
      // so.
      const std::string expected = read.empty() ? start : start + " or the end of input";
      std::string line;
      if (auto error = lines.take(line, expected))
         return error;
      std::optional<ParseError> error;
      if (line == sections[0].title)
         error = readReport(lines, read);
      else if (line == SavedReadings::magic)
         error = readSaved(lines, read);
      else
         error = lines.error(expected, Format::excerpt(line));
      if (error)
         return error;
   }
   // Appends, so the runs of inputs read earlier into the same list stay in front.
   runs.insert(runs.end(), read.begin(), read.end());
   return std::nullopt;
}

// Returns the error message, or an empty string on success. The path "-" stands for standard
// input.
std::string ReadingsReader::read(const std::string& path, std::vector<Readings>& runs) const {
   const bool input = path == "-";
   const std::string name = input ? "standard input" : path;
   struct stat status {};
   // Asked before opening because a directory can often be opened like a file and fails only when
   // read, which would look like an empty input. If the status cannot be had, the code goes on and
   // lets the opening report the reason.
   if ((input ? fstat(STDIN_FILENO, &status) : stat(path.c_str(), &status)) == 0 &&
       S_ISDIR(status.st_mode))
      return "cannot read " + name + ": it is a directory";
   std::optional<ParseError> error;
   if (input) {
      error = read(std::cin, name, runs);
   } else {
      std::ifstream in(path, std::ios::binary);
      if (!in)
         return "cannot open " + path + ": " + std::strerror(errno);
      error = read(in, name, runs);
   }
   return error ? error->message() : "";
}

// Accepts a reading only in the very form in which a report prints it: the number is formatted
// again and must give the same text. So 9.5e+06 passes and 9.50e+06 does not. Asking for a digit
// first keeps out the signs, leading spaces, "inf" and "nan" that strtold would take.
bool ReadingsReader::readCell(const std::string& text, long double& value) {
   if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])) ||
       !readNumber(text, value))
      return false;
   return Format::cell(value) == text;
}

// The upper limit is 2^64 - 1, which long double holds exactly only with a mantissa of 64 bits or
// more. A NaN fails the comparisons and is refused.
bool ReadingsReader::wholeCycles(long double value) {
   return value >= 1 && value <= 18446744073709551615.0L && value == std::floor(value);
}

// 2^64 - 1 has 20 digits, hence the limit on the length. A number of 20 digits may still be too
// large, such as 99999999999999999999, and is caught by wholeCycles after the conversion. Refusing
// a leading zero refuses 0 itself as well.
bool ReadingsReader::readCycles(const std::string& text, long double& value) {
   if (text.empty() || text.size() > 20 || text[0] == '0')
      return false;
   for (const char c : text)
      if (!std::isdigit(static_cast<unsigned char>(c)))
         return false;
   value = std::strtold(text.c_str(), nullptr);
   return wholeCycles(value);
}

// Checks the form by hand before converting, since strtold would also take hexadecimal numbers,
// signs and leading spaces. For 4.5e-05 it steps over 4, the point, 5, the e, the minus and 05.
// The texts ".5", "5." and "1e" fail because each run of digits must hold at least one.
bool ReadingsReader::readSeconds(const std::string& text, long double& value) {
   std::size_t at = 0;
   const auto digits = [&] {
      const std::size_t from = at;
      while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])))
         ++at;
      return at > from;
   };
   if (!digits())
      return false;
   if (at < text.size() && text[at] == '.') {
      ++at;
      if (!digits())
         return false;
   }
   if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
      ++at;
      if (at < text.size() && (text[at] == '+' || text[at] == '-'))
         ++at;
      if (!digits())
         return false;
   }
   return at == text.size() && readNumber(text, value);
}

// The conversion must use up the whole text. errno is cleared first because strtold sets it on a
// range error but does not reset it on success. An empty text could pass as 0 here, so readCell
// and readSeconds make sure of a leading digit before they call.
bool ReadingsReader::readNumber(const std::string& text, long double& value) {
   char* end = nullptr;
   errno = 0;
   value = std::strtold(text.c_str(), &end);
   return errno == 0 && end == text.c_str() + text.size() && std::isfinite(value);
}

// Shared by readRow and readSavedCell, so that both describe the range in the same words.
std::string ReadingsReader::secondsRange() {
   return "CPU seconds of 0 or from " + Format::number(minSeconds) + " to " +
          Format::number(maxSeconds, 8) + " (a year)";
}

// Checks a time and changes it in one case only: "unknown" becomes the empty text that Readings
// uses for a time not known.
bool ReadingsReader::readTaken(std::string& text) {
   if (text == "unknown") {
      text.clear();
      return true;
   }
   // In this pattern a d stands for a digit; the other characters must appear as they are.
   const std::string shape = "dddd-dd-ddTdd:dd:ddZ";
   if (text.size() != shape.size())
      return false;
   for (std::size_t i = 0; i < shape.size(); ++i)
      if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(text[i]))
                          : text[i] != shape[i])
         return false;
   // Cannot throw: the loop above has made sure that the positions read here hold digits, and four
   // digits fit an int.
   const auto field = [&](std::size_t at, std::size_t length) {
      return std::stoi(text.substr(at, length));
   };
   // std::tm counts years from 1900 and months from 0, so 2024-05 becomes 124 and 4. timegm
   // carries excess over into the next field: 2024-02-30 turns into 2024-03-01, no longer equals
   // the text and is refused.
   std::tm parts{};
   parts.tm_year = field(0, 4) - 1900;
   parts.tm_mon = field(5, 2) - 1;
   parts.tm_mday = field(8, 2);
   parts.tm_hour = field(11, 2);
   parts.tm_min = field(14, 2);
   parts.tm_sec = field(17, 2);
   // A day or an hour out of range comes back as another time.
   return Format::isoDate(timegm(&parts)) == text;
}

// Keeps empty fields, so a text with n tabs gives n + 1 fields and an empty text gives one empty
// field. Callers rely on this to notice a missing or extra value by the count.
std::vector<std::string> ReadingsReader::split(const std::string& text) {
   std::vector<std::string> fields;
   std::string::size_type begin = 0;
   for (;;) {
      const std::string::size_type tab = text.find('\t', begin);
      // Without a further tab the length is huge, and substr cuts it down to the rest of the text.
      fields.push_back(text.substr(begin, tab - begin));
      if (tab == std::string::npos)
         return fields;
      begin = tab + 1;
   }
}

// Reads one style's line of a table into `row`; `cycles` chooses which rule the values must meet.
// On an error the row may be partly filled, which does no harm because the run is then dropped.
std::optional<ParseError> ReadingsReader::readRow(Lines& lines, int style, bool cycles,
                                                  long double (&row)[Layout::sizeCount]) {
   const std::string label = report::styleLabels[style];
   const std::string description =
       "the row " + Format::quoted(label) + " followed by six tab-separated readings";
   std::string line;
   if (auto error = lines.take(line, description))
      return error;
   if (line.compare(0, label.size(), label) != 0)
      return lines.error(description, Format::excerpt(line));
   // The first field begins right behind the label, so the label must bring its own separator: a
   // tab left over here would count as an additional empty reading.
   const std::vector<std::string> cells = split(line.substr(label.size()));
   if (cells.size() != Layout::sizeCount)
      return lines.error(description, Format::excerpt(line) + " (" + std::to_string(cells.size()) +
                                          " readings)");
   for (int size = 0; size < Layout::sizeCount; ++size) {
      // Comes before the general check to give a well-formed number its own message: 0.0037 among
      // the cycles is told that it must be whole, while a text that is no reading at all falls
      // through to the next check.
      if (cycles && readCell(cells[size], row[size]) && !wholeCycles(row[size]))
         return lines.error("cycles as a whole number from 1 to 2^64 - 1 (such as 9.5e+06 or "
                            "56) in column " +
                                Format::quoted(std::to_string(Layout::size(size))) + " of " +
                                Format::quoted(Layout::styleName(style)),
                            Format::excerpt(cells[size]));
      if (!readCell(cells[size], row[size]))
         return lines.error("a reading at precision 2 (such as 9.5e+06, 0.0037 or 56) in "
                            "column " +
                                Format::quoted(std::to_string(Layout::size(size))) + " of " +
                                Format::quoted(Layout::styleName(style)),
                            Format::excerpt(cells[size]));
      if (!cycles && !secondsInRange(row[size]))
         return lines.error(secondsRange() + " in column " +
                                Format::quoted(std::to_string(Layout::size(size))) + " of " +
                                Format::quoted(Layout::styleName(style)),
                            Format::excerpt(cells[size]));
   }
   return std::nullopt;
}

// Reads the sections of a report in order, each with one table per sum, and each table with a
// title, a header and a row per style. The fields of the origin keep their defaults, since a
// report does not tell them.
std::optional<ParseError> ReadingsReader::readReport(Lines& lines, std::vector<Readings>& runs) {
   Readings run;
   run.where = lines.here();
   run.digits = 2; // a report prints its readings at precision 2
   for (const Section& section : sections) {
      // The caller has already taken the first title to recognise the report, so expecting it
      // again would fail.
      if (&section != &sections[0])
         if (auto error = lines.expect(section.title, "the title " + Format::quoted(section.title)))
            return error;
      // The section names its table by a pointer to member, so the same loop fills cycles and CPU
      // times.
      auto& table = run.results.*section.table;
      for (int sum = 0; sum < Layout::sumCount; ++sum) {
         const std::string title = report::sumTitles[sum];
         if (auto error = lines.expect(title, "the table title " + Format::quoted(title)))
            return error;
         if (auto error = lines.expect(header(), "the header line " + Format::quoted(header())))
            return error;
         for (int style = 0; style < Layout::styleCount; ++style)
            if (auto error = readRow(lines, style, section.table == &BenchmarkResults::cycles,
                                     table[sum][style]))
               return error;
         // An empty line must follow each table but the very last, so a report may end with its
         // last row. Empty lines after it are skipped by `read`.
         const bool last = &section == &sections[1] && sum == Layout::sumCount - 1;
         if (!last)
            if (auto error = lines.expect("", "an empty line"))
               return error;
      }
   }
   runs.push_back(run);
   return std::nullopt;
}

// Reads a required line of key, tab and value. A value of no characters is an error here; one that
// is not known has to be written out as "unknown". Escapes are decoded only after the key has
// matched.
std::optional<ParseError> ReadingsReader::readField(Lines& lines, const std::string& key,
                                                    const std::string& what, std::string& value) {
   const std::string description = "a line " + Format::quoted(key + "\t") + " and " + what;
   std::string line;
   if (auto error = lines.take(line, description))
      return error;
   const std::string prefix = key + "\t";
   if (line.compare(0, prefix.size(), prefix) != 0 || line.size() == prefix.size())
      return lines.error(description, Format::excerpt(line));
   const std::optional<std::string> text = SavedText::decoded(line.substr(prefix.size()));
   if (!text)
      return lines.error(description + escapes, Format::excerpt(line));
   value = *text;
   return std::nullopt;
}

// Takes the next line and checks it with countValue; readOrigin, which has already taken its line,
// calls countValue directly.
std::optional<ParseError> ReadingsReader::readCountField(Lines& lines, const std::string& key,
                                                         long& value) {
   std::string line;
   if (auto error = lines.take(line, countDescription(key)))
      return error;
   return countValue(lines, line, key, value);
}

std::string ReadingsReader::countDescription(const std::string& key) {
   return "a line " + Format::quoted(key + "\t") + " and a whole number from 1 up";
}

// Does not take a line itself: `line` must be the one taken last. `lines` serves only to build the
// error.
std::optional<ParseError> ReadingsReader::countValue(const Lines& lines, const std::string& line,
                                                     const std::string& key, long& value) {
   const std::string prefix = key + "\t";
   // Twelve digits at the most.
   if (line.compare(0, prefix.size(), prefix) != 0 ||
       !Format::readCount(line.substr(prefix.size()), 999999999999L, value))
      return lines.error(countDescription(key), Format::excerpt(line));
   return std::nullopt;
}

// Stores an optional value in the member its field names, either a number or a text. The value
// "unknown" is accepted for every key and leaves the member at its default.
std::optional<ParseError> ReadingsReader::readOptional(const Lines& lines,
                                                       const SavedReadings::OptionalField& field,
                                                       const std::string& text, Readings& run) {
   const std::string key = field.key;
   std::string what = "its value";
   // Decides alone for texts whose key has no rule of its own below: they need only be not empty.
   bool good = !text.empty();
   if (text == "unknown") {
      // Not known, as if the line were not there.
   } else if (field.number != nullptr) {
      what = "a whole number from 1 up";
      good = Format::readCount(text, 999999999999L, run.*field.number);
   } else {
      if (key == "label") {
         what = "a label of 1 to 64 characters without tabs";
         good = Readings::isLabel(text);
      } else if (key == "binary_checksum") {
         what = "fnv1a64: and 16 hexadecimal digits";
         good = SavedReadings::isChecksum(text);
      } else if (key == "cpu_clock") {
         what = "the clock \"process\"";
         good = text == "process";
      }
      // Stored before `good` is looked at; after an error the caller gives up the whole origin, so
      // a bad value goes no further.
      run.*field.text = text;
   }
   if (!good)
      return lines.error("a line " + Format::quoted(key + "\t") + " and " + what,
                         Format::excerpt(key + "\t" + text));
   return std::nullopt;
}

// Reads what all runs of a block share: the required fields in their fixed order, then the
// optional ones, then the repetitions.
std::optional<ParseError> ReadingsReader::readOrigin(Lines& lines, Readings& origin) {
   for (const SavedReadings::Field& field : SavedReadings::fields) {
      const bool taken = field.value == &Readings::taken;
      const std::string what =
          taken ? "a time in UTC such as 2024-05-01T12:34:56Z, or unknown" : "its value";
      // A reference into `origin`, so clearing the value or passing it to readTaken changes the
      // stored field directly.
      std::string& value = origin.*field.value;
      if (auto error = readField(lines, field.key, what, value))
         return error;
      // The file's word for a value not known (SavedReadings::write).
      if (!taken && value == "unknown")
         value.clear();
      // `taken` is left out of the clearing above because readTaken handles "unknown" itself and
      // would refuse an empty text.
      if (taken && !readTaken(value))
         return lines.error("a line " + Format::quoted(std::string(field.key) + "\t") + " and " +
                                what,
                            Format::excerpt(std::string(field.key) + "\t" + value));
   }
   // The lines after `taken` that this version adds, each optional.
   std::string line;
   if (auto error = lines.take(line, countDescription("repetitions")))
      return error;
   // `line` always holds the one line taken but not yet used. A field that does not match is
   // skipped and the line is kept for the next field. An optional line that is repeated, out of
   // order or of an unknown key therefore matches nothing more and is reported by countValue,
   // which expects the repetitions.
   for (const SavedReadings::OptionalField& field : SavedReadings::optionalFields) {
      const std::string prefix = std::string(field.key) + '\t';
      if (line.compare(0, prefix.size(), prefix) != 0)
         continue;
      const std::optional<std::string> text = SavedText::decoded(line.substr(prefix.size()));
      if (!text)
         return lines.error("a line " + Format::quoted(prefix) + " and its value" + escapes,
                            Format::excerpt(line));
      if (auto error = readOptional(lines, field, *text, origin))
         return error;
      // The line has been used, so the next one is fetched: another optional field or the
      // repetitions.
      if (auto error = lines.take(line, countDescription("repetitions")))
         return error;
   }
   return countValue(lines, line, "repetitions", origin.repetitions);
}

// Reads one saved block after its first line: the origin, the number of runs, the column names,
// the cells of each run and the end line.
std::optional<ParseError> ReadingsReader::readSaved(Lines& lines, std::vector<Readings>& runs) {
   Readings origin;
   if (auto error = readOrigin(lines, origin))
      return error;
   long count = 0;
   if (auto error = readCountField(lines, "runs", count))
      return error;
   if (auto error = lines.expect(SavedReadings::columns,
                                 "the column names " + Format::quoted(SavedReadings::columns)))
      return error;
   // Grows run by run and reserves nothing from `count`, so a file that promises more runs than it
   // holds fails at the first missing cell instead of asking for a huge amount of memory.
   std::vector<Readings> block;
   for (long number = 1; number <= count; ++number) {
      // Every run starts as a copy of the shared origin, and its own readings are filled in below.
      Readings run = origin;
      // The run's first reading is on the line still to be taken, hence one line further on.
      run.where = lines.here(1);
      // The cells must stand in the order of Cell::all(), because readSavedCell expects one exact
      // prefix for each line.
      for (const auto& [sum, style, size] : Cell::all())
         if (auto error =
                 readSavedCell(lines, run, static_cast<std::size_t>(number), sum, style, size))
            return error;
      block.push_back(run);
   }
   if (auto error =
           lines.expect(SavedReadings::end, "the line " + Format::quoted(SavedReadings::end)))
      return error;
   runs.insert(runs.end(), block.begin(), block.end());
   return std::nullopt;
}

// Reads the line of one cell. Its prefix names run, sum, style and size, so a missing, doubled or
// swapped line is noticed at once.
std::optional<ParseError> ReadingsReader::readSavedCell(Lines& lines, Readings& run,
                                                        std::size_t number, int sum, int style,
                                                        int size) {
   const std::string prefix = SavedReadings::cellPrefix(number, sum, style, size);
   const std::string description =
       "the line " + Format::quoted(prefix) + " followed by cycles, a tab and CPU seconds";
   std::string line;
   if (auto error = lines.take(line, description))
      return error;
   if (line.compare(0, prefix.size(), prefix) != 0)
      return lines.error(description, Format::excerpt(line));
   const std::vector<std::string> values = split(line.substr(prefix.size()));
   if (values.size() != 2)
      return lines.error(description, Format::excerpt(line));
   if (!readCycles(values[0], run.results.cycles[sum][style][size]))
      return lines.error("cycles as a decimal whole number from 1 to 2^64 - 1 after " +
                             Format::quoted(prefix),
                         Format::excerpt(values[0]));
   // Form and range are checked apart to give separate messages: "1e" is not a decimal number,
   // whereas a number beyond a year is one but lies out of range.
   long double& seconds = run.results.cpuTime[sum][style][size];
   if (!readSeconds(values[1], seconds))
      return lines.error("CPU seconds as a decimal number (such as 0.0123 or 4.5e-05) after " +
                             Format::excerpt(prefix + values[0] + "\t"),
                         Format::excerpt(values[1]));
   if (!secondsInRange(seconds))
      return lines.error(secondsRange() + " after " + Format::excerpt(prefix + values[0] + "\t"),
                         Format::excerpt(values[1]));
   return std::nullopt;
}

} // namespace vecsum
