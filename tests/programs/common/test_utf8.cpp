// Text from outside checked as UTF-8 and made fit to show: what is valid,
// what each kind of broken byte becomes, and the controls that would break a
// line or reorder it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "programs/common/Format.h"
#include "programs/common/Utf8.h"

namespace {

using vecsum::Format;
using vecsum::Utf8;

const std::string fffd = Utf8::replacement;

struct Case {
   const char* what;
   std::string text;
   bool valid;
   std::string shown;  // Utf8::shown
   std::string quoted; // Format::quoted, without its quotes
};

// Invalid sequences from the Unicode standard's examples and the bytes of
// the faults that were found: every stretch that could begin a character
// becomes one U+FFFD, whatever follows it stands.
const Case cases[] = {
    {"ASCII", "bench-3", true, "bench-3", "bench-3"},
    {"two, three and four bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", true,
     "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
    {"the last code point", "\xf4\x8f\xbf\xbf", true, "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
    {"a stray byte", "x\xffy", false, "x" + fffd + "y", "x\\xffy"},
    {"ff fe", "\xff\xfe", false, fffd + fffd, "\\xff\\xfe"},
    {"a lead byte without its continuation", "\xc3(", false, fffd + "(", "\\xc3("},
    {"a surrogate", "\xed\xa0\x80", false, fffd + fffd + fffd, "\\xed\\xa0\\x80"},
    {"an overlong slash", "\xc0\xaf", false, fffd + fffd, "\\xc0\\xaf"},
    {"an overlong three-byte form", "\xe0\x80\xaf", false, fffd + fffd + fffd, "\\xe0\\x80\\xaf"},
    {"above U+10FFFF", "\xf4\x90\x80\x80", false, fffd + fffd + fffd + fffd,
     "\\xf4\\x90\\x80\\x80"},
    {"a character cut short", "ab\xe2\x82", false, "ab" + fffd, "ab\\xe2\\x82"},
    {"a character cut short before another",
     "\xf0\x9f\x98"
     "a",
     false, fffd + "a", "\\xf0\\x9f\\x98a"},
    {"a lone continuation byte", "\x80", false, fffd, "\\x80"},
    {"tab, line feed, carriage return", "a\tb\nc\rd", true, "a\\tb\\nc\\rd", "a\\tb\\nc\\rd"},
    {"DEL and other C0 controls", "a\x7f\x01", true, "a\\x7f\\x01", "a\\x7f\\x01"},
    {"a C1 control",
     "a\xc2\x85"
     "b",
     true, "a\\x85b", "a\\x85b"},
    {"a right-to-left override",
     "abc\xe2\x80\xae"
     "def",
     true, "abc\\u202edef", "abc\\u202edef"},
    {"a right-to-left isolate and its end", "\xe2\x81\xa7x\xe2\x81\xa9", true, "\\u2067x\\u2069",
     "\\u2067x\\u2069"},
    {"U+FFFE, which XML does not allow", "\xef\xbf\xbe", true, "\\ufffe", "\xef\xbf\xbe"},
};

TEST(Utf8, WellFormedTextAndWhatIsShownOfTheRest) {
   for (const Case& c : cases) {
      EXPECT_EQ(Utf8::valid(c.text), c.valid) << c.what;
      const std::string shown = Utf8::shown(c.text);
      EXPECT_EQ(shown, c.shown) << c.what;
      EXPECT_TRUE(Utf8::valid(shown)) << c.what;
      EXPECT_EQ(shown.find_first_of("\t\n\r"), std::string::npos) << c.what;
      EXPECT_EQ(Format::quoted(c.text), "\"" + c.quoted + "\"") << c.what;
   }
}

// A name of the command line: valid, and no character that breaks a line or
// reorders it.
TEST(Utf8, PlainTextHoldsNoControlCharacter) {
   for (const Case& c : cases) {
      EXPECT_EQ(Utf8::plain(c.text), c.valid && c.shown == c.text) << c.what;
   }
}

// Every byte value as a lead byte, alone and before each continuation byte:
// valid exactly where Unicode's table of well-formed sequences says so.
TEST(Utf8, TheTableOfWellFormedSequences) {
   for (int lead = 0; lead < 256; ++lead)
      for (int next = 0x80; next < 0xc0; ++next) {
         std::string text(1, static_cast<char>(lead));
         text += static_cast<char>(next);
         text += "\x80\x80";
         std::uint32_t code = 0;
         const std::size_t length = Utf8::sequence(text, 0, code);
         std::size_t expected = 0;
         if (lead < 0x80)
            expected = 1;
         else if (lead >= 0xc2 && lead <= 0xdf)
            expected = 2;
         else if ((lead == 0xe0 && next >= 0xa0) || (lead >= 0xe1 && lead <= 0xec) ||
                  (lead == 0xed && next <= 0x9f) || lead == 0xee || lead == 0xef)
            expected = 3;
         else if ((lead == 0xf0 && next >= 0x90) || (lead >= 0xf1 && lead <= 0xf3) ||
                  (lead == 0xf4 && next <= 0x8f))
            expected = 4;
         EXPECT_EQ(length, expected) << std::hex << lead << " " << next;
         if (length > 1) {
            EXPECT_GE(code, length == 2 ? 0x80u : length == 3 ? 0x800u : 0x10000u);
            EXPECT_TRUE(code < 0xd800 || code > 0xdfff);
            EXPECT_LE(code, 0x10ffffu);
         }
      }
}

TEST(Utf8, AnExcerptIsCutAtACharacterEvenOfBrokenText) {
   const std::string accents = std::string(39, 'a') + "\xc3\xa9\xc3\xa9";
   EXPECT_EQ(Format::excerpt(accents), "\"" + std::string(39, 'a') + "\"…");
   // Continuation bytes only: no character begins within the three bytes
   // before the limit, cut there, shown escaped.
   const std::string broken(50, '\x80');
   std::string escaped;
   for (int i = 0; i < 37; ++i)
      escaped += "\\x80";
   EXPECT_EQ(Format::excerpt(broken), "\"" + escaped + "\"…");
}

} // namespace
