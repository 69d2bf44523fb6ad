/*
 * Checks an XML text in two passes over one shared offset, at. document() first has characters()
 * walk all of the text for its encoding and permitted characters, then follows the structure from
 * the start: declaration, comments, root element, comments, end. After the first pass the other
 * methods can go byte by byte and look for ASCII markup alone. content() keeps the names of open
 * elements on a stack of its own instead of recursing, so deep nesting costs no call stack. The
 * first problem found is what check() returns.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "programs/common/Utf8.h"

// Whether a text is a well-formed XML 1.0 document, as a browser's parser
// requires of an SVG file before it draws anything: valid UTF-8 of the
// characters XML allows (tab, line ends and from U+0020 up, without
// surrogates, U+FFFE and U+FFFF), an optional declaration, comments, one
// root element, elements that nest and close, attributes quoted and given
// once per element, no '<' inside a value, '&' only in the five named
// references and character references to allowed characters, and no "]]>"
// in text. No DTD: the charts have none.
class XmlSyntax {
public:
   // Empty when `text` is well-formed; otherwise what is wrong and where.
   static std::string check(const std::string& text) {
      XmlSyntax parser(text);
      parser.document();
      return parser.problem;
   }

private:
   explicit XmlSyntax(const std::string& text)
       : text(text) {}

   // Later problems are dropped: attributes() can run on a little after a bad reference, and what
   // it meets then must not replace the cause.
   void fail(const std::string& what) {
      if (problem.empty())
         problem = what + " at byte " + std::to_string(at);
   }

   bool ok() const { return problem.empty(); }
   // False at the end of the text, where compare() sees an empty rest; an offset past the end
   // would make it throw.
   bool starts(const char* prefix) const {
      return text.compare(at, std::string(prefix).size(), prefix) == 0;
   }

   static bool allowed(std::uint32_t code) {
      return code == 0x9 || code == 0xa || code == 0xd || (code >= 0x20 && code <= 0xd7ff) ||
             (code >= 0xe000 && code <= 0xfffd) || (code >= 0x10000 && code <= 0x10ffff);
   }

   // Every character of the document, before its structure.
   void characters() {
      std::uint32_t code = 0;
      for (at = 0; at < text.size();) {
         const std::size_t length = vecsum::Utf8::sequence(text, at, code);
         if (length == 0)
            return fail("a byte that is no UTF-8");
         if (!allowed(code))
            return fail("a character that XML does not allow");
         at += length;
      }
      // The structure is read from the beginning again. Without this, document() would stand at
      // the end and find no root element.
      at = 0;
   }

   void space() {
      while (at < text.size() &&
             (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
         ++at;
   }

   // Bytes from 0x80 up belong to multi-byte characters that characters() has checked, so names
   // beyond ASCII are taken whole. The cast matters where char is signed and such bytes are
   // negative.
   static bool nameStart(char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' ||
             static_cast<unsigned char>(c) >= 0x80;
   }
   static bool nameChar(char c) {
      return nameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
   }

   // An empty result comes with a problem, so callers ask ok() before they use the name.
   std::string name() {
      const std::size_t begin = at;
      if (at >= text.size() || !nameStart(text[at])) {
         fail("no name");
         return "";
      }
      while (at < text.size() && nameChar(text[at]))
         ++at;
      return text.substr(begin, at - begin);
   }

   // A reference after '&'.
   void reference() {
      ++at;
      const std::size_t end = text.find(';', at);
      // Ten characters are enough for #x10ffff and keep the number below within 32 bits: at most
      // nine decimal digits are left after # and eight hexadecimal ones after #x.
      if (end == std::string::npos || end - at > 10)
         return fail("an '&' that begins no reference");
      const std::string body = text.substr(at, end - at);
      at = end + 1;
      for (const char* known : {"amp", "lt", "gt", "quot", "apos"})
         if (body == known)
            return;
      if (body.size() < 2 || body[0] != '#')
         return fail("an unknown entity &" + body + ";");
      // Only a small x marks hexadecimal. With a capital X the letter stays among the digits and
      // is refused.
      const bool hex = body[1] == 'x';
      const std::string digits = body.substr(hex ? 2 : 1);
      // Must come before stoul(), which throws on an empty string, accepts a sign and stops
      // quietly at a wrong character.
      if (digits.empty() || digits.find_first_not_of(hex ? "0123456789abcdefABCDEF"
                                                         : "0123456789") != std::string::npos)
         return fail("a wrong character reference &" + body + ";");
      const unsigned long code = std::stoul(digits, nullptr, hex ? 16 : 10);
      if (!allowed(static_cast<std::uint32_t>(code)) || code > 0x10ffff)
         return fail("a reference to a character that XML does not allow &" + body + ";");
   }

   void comment() {
      at += 4;
      // The first double dash has to be the one that closes the comment, so one more dash just
      // before the end is refused as well.
      const std::size_t end = text.find("--", at);
      if (end == std::string::npos || text.compare(end, 3, "-->") != 0)
         return fail("a comment without its end, or with -- inside");
      at = end + 3;
   }

   // Reads from behind the element's name to the end of its tag. empty tells content() whether an
   // end tag is still to come.
   void attributes(bool& empty) {
      std::set<std::string> names;
      for (;;) {
         // Shows whether space() moved. An attribute needs white space before it, while the end of
         // the tag may follow at once: in a="x"y" the y comes right after the closing quote and is
         // refused.
         const std::size_t before = at;
         space();
         if (at >= text.size())
            return fail("a tag without its end");
         if (starts("/>")) {
            at += 2;
            empty = true;
            return;
         }
         if (text[at] == '>') {
            ++at;
            empty = false;
            return;
         }
         if (at == before)
            return fail("no space before an attribute");
         const std::string attribute = name();
         if (!ok())
            return;
         if (!names.insert(attribute).second)
            return fail("the attribute " + attribute + " twice");
         space();
         if (at >= text.size() || text[at] != '=')
            return fail("an attribute without a value");
         ++at;
         space();
         if (at >= text.size() || (text[at] != '"' && text[at] != '\''))
            return fail("a value without quotes");
         const char quote = text[at++];
         // Only the kind of quote that opened the value ends it; the other kind is ordinary text
         // inside.
         while (ok() && at < text.size() && text[at] != quote) {
            if (text[at] == '<')
               return fail("a '<' in a value");
            if (text[at] == '&')
               reference();
            else
               ++at;
         }
         if (at >= text.size())
            return fail("a value without its end");
         ++at;
      }
   }

   // Text, comments and elements up to the end tag of `open` (empty for
   // the document's end).
   void content(std::vector<std::string>& open) {
      while (ok() && at < text.size()) {
         // The longer openings are tried before the bare '<' of a start tag, because they begin
         // with it too.
         if (starts("<!--")) {
            comment();
         } else if (starts("<![CDATA[")) {
            // Skipped as a whole, since '<' and '&' are plain text in there.
            const std::size_t end = text.find("]]>", at);
            if (end == std::string::npos)
               return fail("a CDATA section without its end");
            at = end + 3;
         } else if (starts("</")) {
            at += 2;
            const std::string closed = name();
            space();
            if (!ok())
               return;
            // Only the innermost element may close. In <svg><g><text></g> the top of the stack is
            // text, so the end tag g fails.
            if (open.empty() || closed != open.back())
               return fail("the end tag " + closed + " of no open element");
            if (at >= text.size() || text[at] != '>')
               return fail("an end tag without its end");
            ++at;
            open.pop_back();
            // The root has closed, and what follows it is for document() to judge.
            if (open.empty())
               return;
         } else if (starts("<?")) {
            return fail("a processing instruction inside the document");
         } else if (text[at] == '<') {
            ++at;
            const std::string element = name();
            if (!ok())
               return;
            bool empty = false;
            attributes(empty);
            if (!empty)
               open.push_back(element);
            // Nothing on the stack after a start tag means that the root closed itself, as in
            // <svg/>.
            if (open.empty())
               return;
         } else if (open.empty()) {
            return fail("text outside the root element");
         } else if (text[at] == '&') {
            reference();
         } else if (starts("]]>")) {
            return fail("]]> in text");
         } else {
            ++at;
         }
      }
      // The text ran out with elements open, as in <svg><g>; the innermost one, g, is named.
      if (ok() && !open.empty())
         fail("the element " + open.back() + " without its end tag");
   }

   void misc() {
      for (;;) {
         space();
         if (starts("<!--"))
            comment();
         else
            return;
         if (!ok())
            return;
      }
   }

   void document() {
      characters();
      if (!ok())
         return;
      // Tried before misc() skips any space, because a declaration may stand only at the very
      // start. After a space it reaches content(), which refuses it as a processing instruction.
      if (starts("<?xml")) {
         const std::size_t end = text.find("?>", at);
         if (end == std::string::npos)
            return fail("a declaration without its end");
         at = end + 2;
      }
      misc();
      if (!ok())
         return;
      // misc() has consumed the comments, so "<!" here begins a DTD or a CDATA section, and
      // neither can be the root.
      if (at >= text.size() || text[at] != '<' || starts("<!") || starts("</"))
         return fail("no root element");
      std::vector<std::string> open;
      content(open);
      if (!ok())
         return;
      // Space and comments may follow the root. Of <svg/><svg/> content() reads the first element,
      // misc() takes nothing, and the second is reported.
      misc();
      if (ok() && at != text.size())
         fail("more after the root element");
   }

   // Held by reference: the text must stay alive and unchanged while the parser runs.
   const std::string& text;
   std::size_t at = 0;
   std::string problem;
};
