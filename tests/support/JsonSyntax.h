/*
 * Judges a JSON text without building a tree of it. value() picks a method by the first character,
 * object() and array() come back to value() one level deeper, and all of them move the shared
 * offset at. Bad text is reported through problem and not by an exception: fail() records it, and
 * a caller has to look at problem after a nested call before it goes on. check() runs the whole
 * sequence and returns problem, empty when nothing was wrong.
 */
#pragma once

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "programs/common/Utf8.h"

// Whether a text is one JSON document that any reader takes as meant
// (RFC 8259): the grammar, strings of valid UTF-8 without raw control
// characters and with escapes that name characters (no lone surrogate),
// numbers that a double holds (neither beyond its range nor a value other
// than zero that rounds to zero), and no key twice in an object.
class JsonSyntax {
public:
   // Empty when `text` is well-formed; otherwise what is wrong and where.
   static std::string check(const std::string& text) {
      JsonSyntax parser(text);
      parser.space();
      parser.value(0);
      parser.space();
      // Asked only if nothing failed, since a failure usually leaves at before the end as well.
      if (parser.problem.empty() && parser.at != text.size())
         parser.fail("text after the value");
      return parser.problem;
   }

private:
   explicit JsonSyntax(const std::string& text)
       : text(text) {}

   // Bounds the recursion and with it the stack. The outermost value has depth 0, so 65 nested
   // arrays pass and the 66th fails.
   static constexpr int maxDepth = 64;

   // Keeps the first problem, so that code which runs on after a failure cannot hide its cause.
   // The offset is taken at the call, so at should not be moved on before it.
   void fail(const std::string& what) {
      if (problem.empty())
         problem = what + " at byte " + std::to_string(at);
   }

   bool more() const { return problem.empty() && at < text.size(); }
   // NUL at the end matches nothing the grammar looks for, so callers can compare without a length
   // check of their own.
   char peek() const { return at < text.size() ? text[at] : '\0'; }

   void space() {
      while (at < text.size() &&
             (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
         ++at;
   }

   void literal(const char* word) {
      const std::string expected = word;
      if (text.compare(at, expected.size(), expected) != 0)
         return fail("not a value");
      at += expected.size();
   }

   void value(int depth) {
      if (!more())
         return fail("no value");
      if (depth > maxDepth)
         return fail("nested too deep");
      switch (peek()) {
      case '{':
         return object(depth);
      case '[':
         return array(depth);
      case '"': {
         std::string ignored;
         return string(ignored);
      }
      case 't':
         return literal("true");
      case 'f':
         return literal("false");
      case 'n':
         return literal("null");
      default:
         // Whatever begins no other value is tried as a number, so NaN, or the bracket after the
         // comma in [1, 2,], ends as "not a value".
         return number();
      }
   }

   void object(int depth) {
      ++at;
      space();
      std::set<std::string> keys;
      // A brace may close at once only here. After a comma the loop asks for a key, so {"a": 1,}
      // fails with "no key".
      if (peek() == '}') {
         ++at;
         return;
      }
      for (;;) {
         space();
         if (peek() != '"')
            return fail("no key");
         std::string key;
         string(key);
         if (!problem.empty())
            return;
         if (!keys.insert(key).second)
            return fail("the key \"" + key + "\" twice");
         space();
         if (peek() != ':')
            return fail("no colon");
         ++at;
         space();
         value(depth + 1);
         space();
         // After a failed value at may stand anywhere, so the separator is not looked at.
         if (!problem.empty())
            return;
         if (peek() == ',') {
            ++at;
            continue;
         }
         if (peek() == '}') {
            ++at;
            return;
         }
         return fail("neither a comma nor the end of the object");
      }
   }

   void array(int depth) {
      ++at;
      space();
      if (peek() == ']') {
         ++at;
         return;
      }
      for (;;) {
         space();
         value(depth + 1);
         space();
         if (!problem.empty())
            return;
         if (peek() == ',') {
            ++at;
            continue;
         }
         if (peek() == ']') {
            ++at;
            return;
         }
         return fail("neither a comma nor the end of the array");
      }
   }

   // Four hexadecimal digits after \u.
   bool hex4(std::uint32_t& code) {
      code = 0;
      // Each digit moves the earlier ones up by four bits: d83d grows as d, d8, d83, d83d. On a
      // wrong digit at stays there, which is the offset reported.
      for (int i = 0; i < 4; ++i, ++at) {
         const char c = peek();
         const int digit = c >= '0' && c <= '9'   ? c - '0'
                           : c >= 'a' && c <= 'f' ? c - 'a' + 10
                           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                  : -1;
         if (digit < 0)
            return false;
         code = code * 16 + static_cast<std::uint32_t>(digit);
      }
      return true;
   }

   // Entered on the opening quote and left behind the closing one. object() needs result to
   // compare keys; value() throws it away.
   void string(std::string& result) {
      ++at;
      for (;;) {
         if (at >= text.size())
            return fail("a string without its end");
         const unsigned char c = static_cast<unsigned char>(text[at]);
         if (c == '"') {
            ++at;
            return;
         }
         if (c < 0x20)
            return fail("a raw control character in a string");
         if (c == '\\') {
            ++at;
            const char e = peek();
            ++at;
            if (std::string("\"\\/bfnrt").find(e) != std::string::npos && e != '\0') {
               result += e;
               continue;
            }
            std::uint32_t code = 0;
            // hex4() runs only after a u. A backslash that ends the text gives NUL for e and fails
            // here too.
            if (e != 'u' || !hex4(code))
               return fail("a wrong escape");
            if (code >= 0xdc00 && code <= 0xdfff)
               return fail("a lone low surrogate");
            if (code >= 0xd800 && code <= 0xdbff) {
               std::uint32_t low = 0;
               if (text.compare(at, 2, "\\u") != 0)
                  return fail("a lone high surrogate");
               at += 2;
               if (!hex4(low) || low < 0xdc00 || low > 0xdfff)
                  return fail("a lone high surrogate");
            }
            result += "\\u";
            continue;
         }
         std::uint32_t code = 0;
         const std::size_t length = vecsum::Utf8::sequence(text, at, code);
         // Has to return on a length of 0: at would not advance and the loop would not end.
         if (length == 0)
            return fail("a byte that is no UTF-8 in a string");
         result.append(text, at, length);
         at += length;
      }
   }

   void number() {
      const std::size_t begin = at;
      const auto digits = [&] {
         const std::size_t from = at;
         while (at < text.size() && text[at] >= '0' && text[at] <= '9')
            ++at;
         return at - from;
      };
      if (peek() == '-')
         ++at;
      // No digit is read after a leading zero, so 01 leaves its 1 to the caller, which refuses it.
      if (peek() == '0')
         ++at;
      else if (digits() == 0)
         return fail("not a value");
      if (peek() == '.') {
         ++at;
         if (digits() == 0)
            return fail("no digit after the point");
      }
      if (peek() == 'e' || peek() == 'E') {
         ++at;
         if (peek() == '+' || peek() == '-')
            ++at;
         if (digits() == 0)
            return fail("no digit in the exponent");
      }
      const std::string literal = text.substr(begin, at - begin);
      // strtod() sets errno on a range error but does not clear it on success, so an older ERANGE
      // would be mistaken for its own.
      errno = 0;
      const double value = std::strtod(literal.c_str(), nullptr);
      // ERANGE counts only with a large result, because strtod() may also set it for subnormals,
      // and 5e-324 has to pass. 1e+406 comes back infinite and fails.
      if (!std::isfinite(value) || (errno == ERANGE && std::fabs(value) > 1))
         return fail("the number " + literal + " beyond the range of a double");
      // Looks for a digit other than 0 before the exponent. 0.0e-999 has none and is a true zero
      // whatever its exponent; 1e-400 has a 1 and yet came back as 0, so it is refused.
      bool zero = true;
      for (std::size_t i = 0; i < literal.size() && literal[i] != 'e' && literal[i] != 'E'; ++i)
         zero = zero && (literal[i] < '1' || literal[i] > '9');
      if (value == 0 && !zero)
         return fail("the number " + literal + " that a double rounds to zero");
   }

   // A reference, so the text must outlive the parser; in check() it does.
   const std::string& text;
   std::size_t at = 0;
   std::string problem;
};
