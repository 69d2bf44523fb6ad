/*
 * Turns a JSON text into a tree of values by recursive descent and lets a test look into it by key
 * or index. The parsing helpers share one offset, at, taken by reference and left just past what
 * they read; parseValue() calls itself for the items of arrays and the members of objects. Bad
 * syntax throws from fail(), so no half-read tree gets out. A value fills the field that belongs
 * to its type, and the others keep their defaults.
 */
#pragma once

#include <cctype>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

// A JSON value read strictly from text (RFC 8259, without \u escapes beyond
// the ASCII range): enough to take a document apart in a test.
class Json {
public:
   enum Type { Null, Boolean, Number, String, Array, Object };

   // The value that is all of `text`; throws std::runtime_error on anything
   // else.
   static Json parse(const std::string& text) {
      std::size_t at = 0;
      Json value = parseValue(text, at);
      // parseValue() skips space before a value but not after it. Without this step a final line
      // end would count as text after the value.
      skipSpace(text, at);
      if (at != text.size())
         fail(text, at, "text after the value");
      return value;
   }

   Type type = Null;
   bool boolean = false;
   double number = 0;
   std::string string;
   std::vector<Json> items;
   // Members in their order; keys() lists them.
   std::vector<std::pair<std::string, Json>> members;

   // Searches in the order read: of a key given twice both members are kept and the first is
   // returned. A value that is no object has no members and throws as for a missing key.
   const Json& operator[](const std::string& key) const {
      for (const auto& member : members)
         if (member.first == key)
            return member.second;
      throw std::runtime_error("no member " + key);
   }
   // Throws std::out_of_range past the end, and for a value that is no array, since its items are
   // empty.
   const Json& operator[](std::size_t index) const { return items.at(index); }

   std::vector<std::string> keys() const {
      std::vector<std::string> result;
      for (const auto& member : members)
         result.push_back(member.first);
      return result;
   }

private:
   // Needs at to be no greater than text.size(), or substr() throws std::out_of_range instead;
   // right at the end the excerpt is just empty.
   [[noreturn]] static void fail(const std::string& text, std::size_t at, const std::string& what) {
      throw std::runtime_error("JSON: " + what + " at offset " + std::to_string(at) + ": " +
                               text.substr(at, 20));
   }

   static void skipSpace(const std::string& text, std::size_t& at) {
      while (at < text.size() &&
             (text[at] == ' ' || text[at] == '\n' || text[at] == '\t' || text[at] == '\r'))
         ++at;
   }

   // Moves at only on a match, so parseValue() can try several words from the same place. Of nullx
   // the first four letters match, and the caller then fails on the x.
   static bool literal(const std::string& text, std::size_t& at, const std::string& word) {
      if (text.compare(at, word.size(), word) != 0)
         return false;
      at += word.size();
      return true;
   }

   static std::string parseString(const std::string& text, std::size_t& at) {
      if (at >= text.size() || text[at] != '"')
         fail(text, at, "a string");
      std::string result;
      // The loop's own ++at steps over the last character handled, so a branch that reads several
      // must leave at on the last of them.
      for (++at; at < text.size() && text[at] != '"'; ++at) {
         const char c = text[at];
         if (static_cast<unsigned char>(c) < 0x20)
            fail(text, at, "a control character in a string");
         if (c != '\\') {
            result += c;
            continue;
         }
         // A backslash at the very end leaves the loop, and the check below reports the missing
         // end.
         if (++at == text.size())
            break;
         // Parallel strings: the index of the letter in simple picks its character in meaning. The
         // n is at index 5, where meaning has the line feed.
         const std::string simple = "\"\\/bfnrt", meaning = "\"\\/\b\f\n\r\t";
         const std::size_t which = simple.find(text[at]);
         if (which != std::string::npos) {
            result += meaning[which];
         } else if (text[at] == 'u' && at + 4 < text.size()) {
            const long code = std::strtol(text.substr(at + 1, 4).c_str(), nullptr, 16);
            if (code >= 0x80)
               fail(text, at, "a \\u escape outside ASCII");
            result += static_cast<char>(code);
            at += 4;
         } else {
            fail(text, at, "an escape");
         }
      }
      if (at >= text.size())
         fail(text, at, "the end of a string");
      ++at;
      return result;
   }

   static Json parseValue(const std::string& text, std::size_t& at) {
      skipSpace(text, at);
      Json value;
      if (at >= text.size())
         fail(text, at, "a value");
      // Still right after the words have been tried, since a failed literal() leaves at alone.
      const char c = text[at];
      if (literal(text, at, "null")) {
         value.type = Null;
      } else if (literal(text, at, "true")) {
         value.type = Boolean;
         value.boolean = true;
      } else if (literal(text, at, "false")) {
         value.type = Boolean;
      } else if (c == '"') {
         value.type = String;
         value.string = parseString(text, at);
      } else if (c == '[' || c == '{') {
         value.type = c == '[' ? Array : Object;
         ++at;
         skipSpace(text, at);
         const char close = c == '[' ? ']' : '}';
         // An empty list is settled before the loop. Inside it a value or key must follow a comma,
         // so [1,] fails at the bracket.
         if (at < text.size() && text[at] == close) {
            ++at;
            return value;
         }
         for (;;) {
            if (value.type == Array) {
               value.items.push_back(parseValue(text, at));
            } else {
               skipSpace(text, at);
               std::string key = parseString(text, at);
               skipSpace(text, at);
               if (at >= text.size() || text[at] != ':')
                  fail(text, at, "a colon");
               ++at;
               value.members.emplace_back(key, parseValue(text, at));
            }
            skipSpace(text, at);
            if (at < text.size() && text[at] == ',') {
               ++at;
               continue;
            }
            if (at < text.size() && text[at] == close) {
               ++at;
               return value;
            }
            fail(text, at, "a comma or the end of a list");
         }
      } else {
         // -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
         const std::size_t start = at;
         const auto digits = [&] {
            const std::size_t from = at;
            while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])))
               ++at;
            return at > from;
         };
         if (at < text.size() && text[at] == '-')
            ++at;
         // A leading zero stands alone: of 01 just the 0 is read, and the caller fails on the 1.
         if (at < text.size() && text[at] == '0')
            ++at;
         else if (!digits())
            fail(text, start, "a value");
         // The comma operator steps over the point before digits() looks, so "1." is refused.
         if (at < text.size() && text[at] == '.' && (++at, !digits()))
            fail(text, at, "digits after a decimal point");
         if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
            ++at;
            if (at < text.size() && (text[at] == '+' || text[at] == '-'))
               ++at;
            if (!digits())
               fail(text, at, "digits of an exponent");
         }
         value.type = Number;
         // The grammar was checked first because strtod() by itself would also take forms that
         // JSON lacks, such as hexadecimal or Infinity.
         value.number = std::strtod(text.substr(start, at - start).c_str(), nullptr);
      }
      return value;
   }
};
