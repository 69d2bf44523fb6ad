#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace vecsum {

// Text that comes from outside (a host name, a processor's name, a path, a
// label read from a file) checked as UTF-8, and made fit to be shown: every
// output keeps to valid UTF-8 on one line, whatever bytes it was given.
//
// Valid means well-formed as Unicode defines it: no stray continuation byte,
// no sequence cut short, no overlong form (c0 af for "/"), no surrogate
// (ed a0 80) and nothing above U+10FFFF.
class Utf8 {
public:
   // U+FFFD, the replacement character, in UTF-8.
   static constexpr const char* replacement = "\xef\xbf\xbd";

   // The length of the well-formed sequence that starts at `at` (1 to 4),
   // with its code point in `code`; 0 when the bytes there are no character.
   static std::size_t sequence(const std::string& text, std::size_t at, std::uint32_t& code) {
      const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
      const unsigned char lead = byte(at);
      if (lead < 0x80) {
         code = lead;
         return 1;
      }
      std::size_t length = 0;
      // The range of the second byte, narrower than 80..bf where the lead
      // byte would otherwise allow an overlong form, a surrogate or a code
      // point above U+10FFFF.
      unsigned char low = 0x80, high = 0xbf;
      if (lead >= 0xc2 && lead <= 0xdf) {
         length = 2;
         code = lead & 0x1fu;
      } else if (lead >= 0xe0 && lead <= 0xef) {
         length = 3;
         code = lead & 0x0fu;
         low = lead == 0xe0 ? 0xa0 : 0x80;
         high = lead == 0xed ? 0x9f : 0xbf;
      } else if (lead >= 0xf0 && lead <= 0xf4) {
         length = 4;
         code = lead & 0x07u;
         low = lead == 0xf0 ? 0x90 : 0x80;
         high = lead == 0xf4 ? 0x8f : 0xbf;
      } else {
         return 0;
      }
      if (text.size() - at < length)
         return 0;
      for (std::size_t i = 1; i < length; ++i) {
         const unsigned char next = byte(at + i);
         if (i == 1 ? next < low || next > high : (next & 0xc0) != 0x80)
            return 0;
         code = (code << 6) | (next & 0x3fu);
      }
      return length;
   }

   // Whether all of `text` is well-formed UTF-8.
   static bool valid(const std::string& text) {
      std::uint32_t code = 0;
      for (std::size_t at = 0; at < text.size();) {
         const std::size_t length = sequence(text, at, code);
         if (length == 0)
            return false;
         at += length;
      }
      return true;
   }

   // Whether `code` is a control character (C0, DEL or C1) or one of the
   // controls of bidirectional text, which reorder what follows them in a
   // line: the marks (U+061C, U+200E, U+200F), the embeddings and overrides
   // (U+202A to U+202E) and the isolates (U+2066 to U+2069).
   static bool control(std::uint32_t code) {
      return code < 0x20 || (code >= 0x7f && code <= 0x9f) || bidirectional(code);
   }

   static bool bidirectional(std::uint32_t code) {
      return code == 0x61c || code == 0x200e || code == 0x200f ||
             (code >= 0x202a && code <= 0x202e) || (code >= 0x2066 && code <= 0x2069);
   }

   // Whether `text` is valid UTF-8 that is shown as it is: without any
   // control character (see control()) or character that XML does not
   // allow. What a name given on the command line must be.
   static bool plain(const std::string& text) { return valid(text) && shown(text) == text; }

   // `text` as every output shows it: valid UTF-8 on one line, its
   // characters in their order. Each stretch of bytes that is no character
   // (the longest that could begin one, as Unicode recommends) becomes one
   // U+FFFD; a control character becomes a visible escape (\t, \n, \r,
   // \x01, \u202e), and so do U+FFFE and U+FFFF, which XML does not allow.
   // Not reversible: saved readings keep the bytes themselves (Field).
   static std::string shown(const std::string& text) {
      std::string result;
      result.reserve(text.size());
      std::uint32_t code = 0;
      for (std::size_t at = 0; at < text.size();) {
         const std::size_t length = sequence(text, at, code);
         if (length == 0) {
            result += replacement;
            at += invalidStretch(text, at);
            continue;
         }
         if (control(code) || code == 0xfffe || code == 0xffff)
            result += escape(code);
         else
            result.append(text, at, length);
         at += length;
      }
      return result;
   }

private:
   // The bytes from `at` that stand for one U+FFFD: a lead byte and the
   // continuation bytes that could still follow it in a well-formed
   // sequence, at least one byte.
   static std::size_t invalidStretch(const std::string& text, std::size_t at) {
      const unsigned char lead = static_cast<unsigned char>(text[at]);
      std::size_t length = 0;
      unsigned char low = 0x80, high = 0xbf;
      if (lead >= 0xc2 && lead <= 0xdf) {
         length = 2;
      } else if (lead >= 0xe0 && lead <= 0xef) {
         length = 3;
         low = lead == 0xe0 ? 0xa0 : 0x80;
         high = lead == 0xed ? 0x9f : 0xbf;
      } else if (lead >= 0xf0 && lead <= 0xf4) {
         length = 4;
         low = lead == 0xf0 ? 0x90 : 0x80;
         high = lead == 0xf4 ? 0x8f : 0xbf;
      } else {
         return 1;
      }
      std::size_t taken = 1;
      while (taken < length && at + taken < text.size()) {
         const unsigned char next = static_cast<unsigned char>(text[at + taken]);
         if (taken == 1 ? next < low || next > high : (next & 0xc0) != 0x80)
            break;
         ++taken;
      }
      return taken;
   }

   static std::string escape(std::uint32_t code) {
      switch (code) {
      case '\t':
         return "\\t";
      case '\n':
         return "\\n";
      case '\r':
         return "\\r";
      default:
         break;
      }
      char text[16];
      if (code < 0x100)
         std::snprintf(text, sizeof text, "\\x%02x", static_cast<unsigned>(code));
      else
         std::snprintf(text, sizeof text, "\\u%04x", static_cast<unsigned>(code));
      return text;
   }
};

} // namespace vecsum
