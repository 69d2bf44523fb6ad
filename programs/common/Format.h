#pragma once

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <string>

namespace vecsum {

// The small text conversions every output shares.
class Format {
public:
   // `value` in the C library's %g conversion with `digits` significant
   // digits; "NA" for a value that is not finite.
   static std::string number(long double value, int digits = 6) {
      if (!std::isfinite(value))
         return "NA";
      return printed("%.*Lg", digits, value);
   }

   // A whole number from 1 up to `max`, in plain digits without leading
   // zeros (at most 13 of them): a count on the command line or in a file.
   static bool readCount(const std::string& text, long max, long& value) {
      if (text.empty() || text.size() > 13 || text[0] == '0')
         return false;
      for (const char c : text)
         if (c < '0' || c > '9')
            return false;
      value = std::stol(text);
      return value <= max;
   }

   // The shortest text that reads back as the same long double: every
   // reading of a run, cycles and CPU seconds alike.
   static std::string exact(long double value) { return printed("%.*Lg", 21, value); }

   // A cell of the benchmark's report: precision 2, general notation.
   static std::string cell(long double value) { return printed("%.*Lg", 2, value); }

   // `text` in double quotes, with tabs, line ends, quotes, backslashes and
   // other control characters escaped, so that it can be shown in a message.
   static std::string quoted(const std::string& text) {
      std::string result = "\"";
      for (const char c : text) {
         switch (c) {
         case '\t':
            result += "\\t";
            break;
         case '\n':
            result += "\\n";
            break;
         case '\r':
            result += "\\r";
            break;
         case '"':
            result += "\\\"";
            break;
         case '\\':
            result += "\\\\";
            break;
         default:
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
               result += printed("\\x%02x", static_cast<unsigned>(static_cast<unsigned char>(c)));
            else
               result += c;
         }
      }
      return result + "\"";
   }

   // What was found, for a message: at most `limit` characters of `text`,
   // quoted as above, with "…" after the quotes when the text was longer. A
   // message stays one short line however long the input was.
   static std::string excerpt(const std::string& text, std::size_t limit = 40) {
      if (text.size() <= limit)
         return quoted(text);
      std::size_t end = limit;
      // Cut at a character boundary of UTF-8, not inside a character.
      while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80)
         --end;
      return quoted(text.substr(0, end)) + "…";
   }

   // UTC, ISO 8601, to the second: 2024-05-01T12:34:56Z.
   static std::string isoDate(std::time_t time) {
      std::tm parts{};
      gmtime_r(&time, &parts);
      char text[32];
      std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
      return text;
   }

private:
   template <typename... Arguments>
   static std::string printed(const char* format, Arguments... arguments) {
      char text[64];
      const int length = std::snprintf(text, sizeof text, format, arguments...);
      return std::string(text, static_cast<std::size_t>(length));
   }
};

} // namespace vecsum
