// JSON that any reader parses and SVG that a browser draws, whatever text
// and readings went in: the checks that the outputs are held to (here and
// in the fuzz target), first tried on documents that are and are not so.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include "programs/common/Utf8.h"
#include "programs/vecsum-report/input/Readings.h"
#include "programs/vecsum-report/input/SavedReadings.h"
#include "tests/programs/vecsum-report/Draws.h"
#include "tests/programs/vecsum-report/Samples.h"
#include "tests/support/JsonSyntax.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/XmlSyntax.h"

namespace {

using Command = std::vector<std::string>;

// One case for a syntax checker: the text to feed it and the verdict expected. The label goes only
// into the failure message.
struct Document {
   const char* what;
   std::string text;
   bool wellFormed;
};

// Raw literals carry backslashes through to the checker, as in the wrong escape \x41; ordinary
// ones put the real byte in, as for the raw tab. The numbers mark the limits of a double: 5e-324
// still reads as a nonzero value, 1e-400 is refused because it would read as 0 though its digits
// are not, and 0.0e-999 passes because it is zero as written.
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
   // An empty answer from the checker means accepted, otherwise it is the complaint. Comparing
   // with the flag tests both directions, so a checker that refuses everything fails as surely as
   // one that accepts everything.
   for (const Document& d : jsonDocuments)
      EXPECT_EQ(JsonSyntax::check(d.text).empty(), d.wellFormed)
          << d.what << ": " << JsonSyntax::check(d.text);
}

// The one accepted document gathers the permitted constructs: declaration, comment, both kinds of
// quotes, named and numeric references and an empty element. The refused ones break one rule each,
// so a failure points to that rule.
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

using vecsum::Readings;

// The texts of the faults that were found, each in the origin of saved runs
// (label, host, processor, binary, source): bytes that are no UTF-8, line
// ends and tabs, and an override that would turn the rest of a line around.
struct Origin {
   const char* what;
   // The entries below are filled by position, so their texts must follow this order: processor,
   // label, host, binary, source.
   std::string processor, label, host, binary, source;
};

// A hex escape takes in every hex digit after it, so "abc\xe2\x80\xae" is closed before "def";
// joined, the d, e and f would become part of the last escape. U+FFFE, the last source, is valid
// UTF-8 that XML still forbids, so a check of the encoding alone would let it through.
const Origin origins[] = {
    {"bytes that are no UTF-8", "AMD \xc3\x28 EPYC", "x\xffy", "\xff\xfe", "/tmp/\xed\xa0\x80/vr",
     "\xc0\xaf"},
    {"line ends and tabs", "AMD\nEPYC", "before", "a\nb\tc", "/tmp/x\ty\nz/vecsum-report",
     "v1\r\n"},
    {"a right-to-left override", "AMD \xe2\x80\xae EPYC",
     "abc\xe2\x80\xae"
     "def",
     "h\xe2\x81\xa7"
     "ost",
     "/tmp/\xe2\x80\xae/vr", "\xef\xbf\xbe"},
};

// Draws the readings from the seed, puts the same five texts on each run and returns what
// SavedReadings::write makes of them, ready to be stored as an input file.
std::string savedRuns(const Origin& origin, int runs, std::uint64_t seed) {
   Draws draws(seed);
   std::vector<Readings> taken = draws.runs(runs, 0.01);
   // By reference, since the texts must land in the runs that are written out below.
   for (Readings& run : taken) {
      run.processor = origin.processor;
      run.label = origin.label;
      run.host = origin.host;
      run.binary = origin.binary;
      run.source = origin.source;
   }
   std::ostringstream out;
   vecsum::SavedReadings::write(out, taken);
   return out.str();
}

// The lines of a table: comment lines ("# key: value") before the header,
// none of them broken.
void expectCommentLines(const std::string& table, const std::string& what) {
   const std::vector<std::string> lines = Samples::lines(table);
   std::size_t header = 0;
   // rfind with position 0 can match only at the start of the line, so it serves as a prefix test.
   while (header < lines.size() && lines[header].rfind("vectors\t", 0) != 0) {
      // A line break let through from a text shows up here: "AMD\nEPYC" would leave a line "EPYC"
      // with no "# " before it.
      EXPECT_EQ(lines[header].rfind("# ", 0), 0u) << what << ": " << lines[header];
      EXPECT_NE(lines[header].find(": "), std::string::npos) << what << ": " << lines[header];
      ++header;
   }
   // Without a header the loop above runs to the end, and the rows could not be told from the
   // context. The assertion leaves only this function; the calling test goes on.
   ASSERT_LT(header, lines.size()) << what;
   // After the header a line is either a comment or a row with at least one tab, so a broken-off
   // piece without a tab is caught.
   for (std::size_t i = header + 1; i < lines.size(); ++i)
      EXPECT_TRUE(lines[i].rfind("# ", 0) == 0 || lines[i].find('\t') != std::string::npos)
          << what << ": " << lines[i];
}

// What every output must be, whatever its texts held: valid UTF-8 without
// the override, and JSON or SVG well-formed.
void expectShown(const std::string& output, const std::string& what) {
   EXPECT_TRUE(vecsum::Utf8::valid(output)) << what;
   EXPECT_EQ(output.find("\xe2\x80\xae"), std::string::npos) << what;
   // U+2067, the right-to-left isolate, reorders text as the override U+202E does and comes in
   // through a host name.
   EXPECT_EQ(output.find("\xe2\x81\xa7"), std::string::npos) << what;
}

TEST(VecsumReportWellFormed, EveryOutputWhateverTheTextsOfTheRuns) {
   for (const Origin& origin : origins) {
      // Declared inside the loop, so the charts read below belong to this origin and not to the
      // one before.
      ScratchDirectory scratch;
      // Two seeds, so that compare has two different sets of readings under the same texts.
      scratch.write("base.txt", savedRuns(origin, 6, 1));
      scratch.write("new.txt", savedRuns(origin, 6, 2));
      const std::string what = origin.what;
      for (const char* format : {"--json", "--gbench-json"}) {
         const ProgramRun run({VECSUM_REPORT, format, "base.txt"}, "", scratch.path());
         ASSERT_EQ(run.status, 0) << what << run.err;
         EXPECT_EQ(JsonSyntax::check(run.out), "") << what << " " << format;
         expectShown(run.out, what + " " + format);
      }
      const ProgramRun compareJson({VECSUM_REPORT, "compare", "--json", "base.txt", "new.txt"}, "",
                                   scratch.path());
      ASSERT_EQ(compareJson.status, 0) << what << compareJson.err;
      EXPECT_EQ(JsonSyntax::check(compareJson.out), "") << what;
      expectShown(compareJson.out, what + " compare --json");

      // This run gives two outputs: the chart in a file and the summary table on standard output,
      // both checked below.
      const ProgramRun chart({VECSUM_REPORT, "--svg", "chart.svg", "base.txt"}, "", scratch.path());
      ASSERT_EQ(chart.status, 0) << what << chart.err;
      const ProgramRun compareChart(
          {VECSUM_REPORT, "compare", "--svg", "compare.svg", "base.txt", "new.txt"}, "",
          scratch.path());
      ASSERT_EQ(compareChart.status, 0) << what << compareChart.err;
      for (const char* svg : {"chart.svg", "compare.svg"}) {
         EXPECT_EQ(XmlSyntax::check(scratch.read(svg)), "") << what << " " << svg;
         expectShown(scratch.read(svg), what + " " + svg);
      }
      // Tables and Markdown: every line of the context stays one line.
      expectCommentLines(chart.out, what + " summary");
      expectShown(chart.out, what + " summary");
      expectCommentLines(compareChart.out, what + " compare");
      expectShown(compareChart.out, what + " compare");
      for (const Command& command :
           {Command{VECSUM_REPORT, "--markdown", "base.txt"},
            Command{VECSUM_REPORT, "compare", "--markdown", "base.txt", "new.txt"}}) {
         const ProgramRun markdown(command, "", scratch.path());
         ASSERT_EQ(markdown.status, 0) << what << markdown.err;
         expectShown(markdown.out, what + " markdown");
         // The context and the warnings come last, a list of one line each.
         bool list = false;
         // Once the first "- " line is seen the flag stays set, and every later line must be an
         // item too. A host "a\nb\tc" printed raw would leave "b\tc" as a line of its own and
         // fail.
         for (const std::string& line : Samples::lines(markdown.out)) {
            list = list || line.rfind("- ", 0) == 0;
            if (list) {
               EXPECT_EQ(line.rfind("- ", 0), 0u) << what << ": a line of its own: " << line;
            }
         }
         // Without any item the loop would have checked nothing and passed.
         EXPECT_TRUE(list) << what;
      }
   }
}

// The host name of the machine that takes the runs, set in a namespace of
// its own (as root): shown in every output, saved as it is.
TEST(VecsumReportWellFormed, AHostNameThatIsNoUtf8) {
   ScratchDirectory scratch;
   const std::string host = "a\tb\xff\xfe";
   // The new name must be set in a child: unshare moves only the calling process into its own
   // namespace, so the test process keeps the machine's name.
   const pid_t child = fork();
   if (child == 0) {
      // Status 77 is kept for a refused namespace or name, which the parent turns into a skip; 127
      // stands for a failure to set up or start the program.
      if (unshare(CLONE_NEWUTS) != 0 || sethostname(host.data(), host.size()) != 0)
         _exit(77);
      const std::string out = scratch.path("out.json");
      // The redirected descriptors survive execl, so the program's JSON goes to out.json. The
      // change of directory makes the relative s.txt and c.svg land in the scratch directory.
      if (chdir(scratch.path().c_str()) != 0 || !freopen(out.c_str(), "w", stdout) ||
          !freopen("/dev/null", "w", stderr))
         _exit(127);
      execl(VECSUM_REPORT, VECSUM_REPORT, "--run", "1", "--repetitions", "1", "--save", "s.txt",
            "--json", "--svg", "c.svg", static_cast<char*>(nullptr));
      // Reached only when execl fails. _exit leaves out the exit handlers and buffered output that
      // the child copied from the test process.
      _exit(127);
   }
   int status = 0;
   waitpid(child, &status, 0);
   // WEXITSTATUS means something only after a normal exit, hence WIFEXITED first; a program killed
   // by a signal fails the assertion below.
   if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
      GTEST_SKIP() << "cannot set a host name here";
   ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
   const std::string json = scratch.read("out.json");
   EXPECT_EQ(JsonSyntax::check(json), "");
   // The tab is shown as a backslash and a t, and JSON doubles that backslash, so the file holds
   // a\\tb. The bytes ff and fe become one U+FFFD each.
   EXPECT_NE(json.find("\"host\": \"a\\\\tb\xef\xbf\xbd\xef\xbf\xbd\""), std::string::npos)
       << json.substr(0, 600);
   EXPECT_EQ(XmlSyntax::check(scratch.read("c.svg")), "");
   const std::vector<Readings> saved = Samples::readBack(scratch.read("s.txt"));
   // Must stop the test here, as the next line reads the first element.
   ASSERT_EQ(saved.size(), 1u);
   // The saved file gives back the original five bytes, tab and invalid bytes included: the
   // replacement belongs to the display, not to the stored readings.
   EXPECT_EQ(saved[0].host, host);
}

} // namespace
