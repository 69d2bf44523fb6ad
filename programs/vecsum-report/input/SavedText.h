#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "programs/common/Utf8.h"

namespace vecsum {

// A text of the origin of saved readings (a host name, a path, a processor's
// name) on one line of the file, its bytes kept exactly: a backslash is
// written \\, a tab \t, a line feed \n, a carriage return \r, any other
// control byte and every byte that is not part of well-formed UTF-8 \xHH
// (two lowercase hexadecimal digits). Everything else stands as it is, so
// that the text of a file written before these escapes (without
// backslashes, tabs or line ends) reads as it did.
class SavedText {
public:
   static std::string encoded(const std::string& text) {
      std::string result;
      result.reserve(text.size());
      std::uint32_t code = 0;
      for (std::size_t at = 0; at < text.size();) {
         const std::size_t length = Utf8::sequence(text, at, code);
         if (length > 1) {
            result.append(text, at, length);
            at += length;
            continue;
         }
         const unsigned char byte = static_cast<unsigned char>(text[at++]);
         if (byte == '\\')
            result += "\\\\";
         else if (byte == '\t')
            result += "\\t";
         else if (byte == '\n')
            result += "\\n";
         else if (byte == '\r')
            result += "\\r";
         else if (byte < 0x20 || byte >= 0x7f)
            result += hex(byte);
         else
            result += static_cast<char>(byte);
      }
      return result;
   }

   // The bytes that `text` stands for; nothing when it holds a backslash
   // that begins none of the escapes above.
   static std::optional<std::string> decoded(const std::string& text) {
      std::string result;
      result.reserve(text.size());
      for (std::size_t at = 0; at < text.size(); ++at) {
         if (text[at] != '\\') {
            result += text[at];
            continue;
         }
         if (++at == text.size())
            return std::nullopt;
         switch (text[at]) {
         case '\\':
            result += '\\';
            break;
         case 't':
            result += '\t';
            break;
         case 'n':
            result += '\n';
            break;
         case 'r':
            result += '\r';
            break;
         case 'x': {
            const int high = at + 1 < text.size() ? digit(text[at + 1]) : -1;
            const int low = at + 2 < text.size() ? digit(text[at + 2]) : -1;
            if (high < 0 || low < 0)
               return std::nullopt;
            result += static_cast<char>(high * 16 + low);
            at += 2;
            break;
         }
         default:
            return std::nullopt;
         }
      }
      return result;
   }

private:
   static std::string hex(unsigned char byte) {
      char text[8];
      std::snprintf(text, sizeof text, "\\x%02x", static_cast<unsigned>(byte));
      return text;
   }

   static int digit(char c) {
      if (c >= '0' && c <= '9')
         return c - '0';
      if (c >= 'a' && c <= 'f')
         return c - 'a' + 10;
      return -1;
   }
};

} // namespace vecsum
