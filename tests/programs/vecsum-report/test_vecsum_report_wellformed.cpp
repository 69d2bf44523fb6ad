// JSON that any reader parses and SVG that a browser draws, whatever text
// and readings went in: the checks that the outputs are held to (here and
// in the fuzz target), first tried on documents that are and are not so.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/JsonSyntax.h"
#include "tests/support/XmlSyntax.h"

namespace {

// One row of the tables below: a text and the verdict expected of it. The field what serves to
// name the row when its check fails.
struct Document {
   const char* what;
   std::string text;
   // Just whether check() complains is compared, not what it says, so a false row should hold a
   // single fault, or the one it names may go untested.
   bool wellFormed;
};

const Document jsonDocuments[] = {
    {"an object", R"({"a": [1, -2.5e+3, true, false, null, "x\"\\\/\b\f\n\r\t"], "b": {}})", true},
    {"a pair of surrogates", R"(["\ud83d\ude00", "\u00e9"])", true},
    {"UTF-8 in a string", "[\"caf\xc3\xa9\"]", true},
    {"zero written small", "[0.0e-999]", true},
    {"the smallest subnormal", "[5e-324]", true},
    {"a number beyond a double", "[1e+406]", false},
    {"a number that rounds to zero", "[1e-400]", false},
    {"a raw tab in a string", "[\"a\tb\"]", false},
    {"a byte that is no UTF-8", "[\"x\xffy\"]", false},
    {"a surrogate in UTF-8", "[\"\xed\xa0\x80\"]", false},
    {"a lone high surrogate", R"(["\ud800x"])", false},
    {"a lone low surrogate", R"(["\udc00"])", false},
    {"a wrong escape", R"(["\x41"])", false},
    {"a key twice", R"({"a": 1, "a": 2})", false},
    {"a trailing comma", "[1, 2,]", false},
    {"a leading zero", "[01]", false},
    {"Infinity", "[Infinity]", false},
    {"NaN", "[NaN]", false},
    {"text after the value", "{} {}", false},
    {"nothing", "", false},
    {"a string without its end", "[\"abc", false},
};

TEST(VecsumReportWellFormed, JsonAsEveryReaderTakesIt) {
   // EXPECT rather than ASSERT, so that the rows after a failed one still run. The second check()
   // puts the complaint in the message; nothing follows the colon when a bad text got through.
   for (const Document& d : jsonDocuments)
      EXPECT_EQ(JsonSyntax::check(d.text).empty(), d.wellFormed)
          << d.what << ": " << JsonSyntax::check(d.text);
}

// The first row gathers what must pass: a declaration, a comment before the root, named, decimal
// and hexadecimal references, both kinds of quote and an empty element. In the overlong row, c0 af
// spells 2f, the slash, in two bytes, which UTF-8 forbids.
const Document xmlDocuments[] = {
    {"a chart's shape",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- made here -->\n"
     "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\"><title>a &lt; b &amp; "
     "&#233;&#x263a;</title><g data-x='1'><rect/></g>caf\xc3\xa9</svg>\n",
     true},
    {"a byte that is no UTF-8", "<svg><text>x\xffy</text></svg>", false},
    {"an overlong slash", "<svg><text>\xc0\xaf</text></svg>", false},
    {"U+FFFE", "<svg><text>\xef\xbf\xbe</text></svg>", false},
    {"a control character", "<svg><text>a\x01</text></svg>", false},
    {"a reference to a control character", "<svg><text>&#1;</text></svg>", false},
    {"a bare ampersand", "<svg><text>a & b</text></svg>", false},
    {"an unknown entity", "<svg><text>&nbsp;</text></svg>", false},
    {"a '<' in a value", "<svg a=\"<\"/>", false},
    {"a quote that ends a value early", "<svg a=\"x\"y\"/>", false},
    {"an attribute twice", "<svg a=\"1\" a=\"2\"/>", false},
    {"elements that cross", "<svg><g><text></g></text></svg>", false},
    {"an element left open", "<svg><g></svg>", false},
    {"two roots", "<svg/><svg/>", false},
    {"text before the root", "x<svg/>", false},
    {"]]> in text", "<svg>]]></svg>", false},
    {"-- in a comment", "<svg><!-- a -- b --></svg>", false},
};

TEST(VecsumReportWellFormed, XmlAsABrowserParsesIt) {
   for (const Document& d : xmlDocuments)
      EXPECT_EQ(XmlSyntax::check(d.text).empty(), d.wellFormed)
          << d.what << ": " << XmlSyntax::check(d.text);
}

} // namespace
