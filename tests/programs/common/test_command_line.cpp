// The command line every tool reads: good arguments and what they set, wrong
// ones and the one line that names them, --help and --version.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "programs/common/CommandLine.h"
#include "tests/support/Capture.h"

namespace {

using vecsum::CommandLine;
using Arguments = std::vector<std::string>;

// Help prints this text exactly as given: it names one option, while parse() below registers five.
constexpr const char* usage = "usage: tool [--count N] [FILE...]\n";

// The values of a tool with one option of each kind, and its operands.
struct Values {
   // These defaults must survive a command line that leaves the option out; the first row of goods
   // checks each of them.
   int count = 3;
   long long big = 7;
   double ratio = 1;
   std::string name = "default";
   bool flag = false;
   std::vector<std::string> operands;
};

// Holds copies of all that one parse left behind, so a test can look at it after the command line
// and the capture are gone.
struct Parsed {
   int status;
   Values values;
   std::string out;
   std::string err;
   bool countGiven;
};

// Runs one command line through a fresh CommandLine with five options registered, and collects its
// status, its values and both output streams. Without operands, the same options are registered
// but positional words have nowhere to go.
Parsed parse(const Arguments& arguments, bool withOperands = true) {
   std::vector<std::string> words = {"tool"};
   words.insert(words.end(), arguments.begin(), arguments.end());
   std::vector<char*> argv;
   // The pointers lead into the strings of words, so this loop must come after the last insertion
   // and must take each string by reference; a copy would be gone after its turn.
   for (std::string& word : words)
      argv.push_back(word.data());
   // Ends the array as main's argv ends. The count passed to the parser is words.size(), which
   // leaves this null out.
   argv.push_back(nullptr);

   // Empty braces still apply the defaults of Values, so count starts at 3 and not at 0. The
   // options below write into this object, which is why it comes first.
   Parsed parsed{};
   CommandLine line("tool", usage);
   // Both bounds are allowed values: the tables below accept 1 and 100 and refuse 0 and 101.
   line.count("--count", 1, 100, parsed.values.count);
   // The upper bound does not fit in 32 bits, so this option exercises the wide integer type.
   line.count("--big", 0, 1000000000000LL, parsed.values.big);
   line.decimal("--ratio", 0.5, 2, parsed.values.ratio);
   // The second argument is the wording of the error, as in "--name needs a file name".
   line.text("--name", "a file name", parsed.values.name);
   line.flag("--flag", parsed.values.flag);
   if (withOperands)
      line.operands(parsed.values.operands);
   // The capture has to exist before the parse, which may print, and is read before it goes out of
   // scope.
   Capture capture;
   parsed.status = line.parse(static_cast<int>(words.size()), argv.data());
   parsed.out = capture.output();
   parsed.err = capture.errors();
   parsed.countGiven = line.has("--count");
   return parsed;
}

// The check is a plain function pointer, so the lambdas in the table cannot capture anything and
// see just the parsed values.
struct Good {
   Arguments arguments;
   void (*check)(const Values&);
};

// Each row is parsed on its own, from fresh defaults. A value may follow its option as the next
// word or after the first equals sign, so --name=a=b gives "a=b".
const Good goods[] = {
    {{},
     [](const Values& v) {
        EXPECT_EQ(v.count, 3);
        EXPECT_EQ(v.big, 7);
        EXPECT_EQ(v.ratio, 1);
        EXPECT_EQ(v.name, "default");
        EXPECT_FALSE(v.flag);
        EXPECT_TRUE(v.operands.empty());
     }},
    {{"--count", "5"}, [](const Values& v) { EXPECT_EQ(v.count, 5); }},
    {{"--count=5"}, [](const Values& v) { EXPECT_EQ(v.count, 5); }},
    {{"--count", "1"}, [](const Values& v) { EXPECT_EQ(v.count, 1); }},
    {{"--count", "100"}, [](const Values& v) { EXPECT_EQ(v.count, 100); }},
    {{"--count", "007"}, [](const Values& v) { EXPECT_EQ(v.count, 7); }},
    {{"--big", "0"}, [](const Values& v) { EXPECT_EQ(v.big, 0); }},
    {{"--big", "1000000000000"}, [](const Values& v) { EXPECT_EQ(v.big, 1000000000000LL); }},
    {{"--ratio", "1.25"}, [](const Values& v) { EXPECT_EQ(v.ratio, 1.25); }},
    {{"--ratio=0.5"}, [](const Values& v) { EXPECT_EQ(v.ratio, 0.5); }},
    {{"--ratio", "2"}, [](const Values& v) { EXPECT_EQ(v.ratio, 2); }},
    {{"--name", "runs.txt"}, [](const Values& v) { EXPECT_EQ(v.name, "runs.txt"); }},
    {{"--name=a=b"}, [](const Values& v) { EXPECT_EQ(v.name, "a=b"); }},
    // A value is the next argument, whatever it looks like.
    {{"--name", "-"}, [](const Values& v) { EXPECT_EQ(v.name, "-"); }},
    {{"--name", "--flag"},
     [](const Values& v) {
        // The word was used up as the value of --name, so it must not switch the flag on as well.
        EXPECT_EQ(v.name, "--flag");
        EXPECT_FALSE(v.flag);
     }},
    {{"--flag"}, [](const Values& v) { EXPECT_TRUE(v.flag); }},
    {{"a.txt", "-", "--flag", "b.txt"},
     [](const Values& v) {
        // Options may stand between operands; the operands keep their order, and a lone "-" is one
        // of them.
        EXPECT_TRUE(v.flag);
        EXPECT_EQ(v.operands, (std::vector<std::string>{"a.txt", "-", "b.txt"}));
     }},
    {{"--", "--count", "-x"},
     [](const Values& v) {
        // After "--" even the name of a known option is an operand, so count keeps its default.
        EXPECT_EQ(v.count, 3);
        EXPECT_EQ(v.operands, (std::vector<std::string>{"--count", "-x"}));
     }},
};

TEST(CommandLine, GoodArgumentsSetTheirValues) {
   for (const Good& good : goods) {
      const Parsed parsed = parse(good.arguments);
      // Joins the arguments of the row, so that a failure inside its check tells which command
      // line it came from.
      std::string shown;
      for (const std::string& argument : good.arguments)
         shown += argument + ' ';
      SCOPED_TRACE(shown);
      EXPECT_EQ(parsed.status, CommandLine::proceed);
      EXPECT_EQ(parsed.out, "");
      EXPECT_EQ(parsed.err, "");
      good.check(parsed.values);
   }
}

TEST(CommandLine, HasTellsWhatWasGiven) {
   // The value given equals the default of 3, so has() cannot be answered by comparing values.
   EXPECT_TRUE(parse({"--count", "3"}).countGiven);
   EXPECT_TRUE(parse({"--count=3"}).countGiven);
   EXPECT_FALSE(parse({"--big", "3"}).countGiven);
}

struct Bad {
   Arguments arguments;
   const char* message; // between "tool: " and "; try --help"
};

// These are macros because adjacent string literals join at compile time: COUNT followed by ",
// found \"0\"" becomes one message. A pointer constant could not be joined like that.
#define COUNT "--count needs a whole number from 1 to 100"
#define RATIO "--ratio needs a decimal number from 0.5 to 2"

// A missing value ends the message after the expected range, while an empty one adds found "". A
// number must fill the whole word, so "5x" is refused rather than read as 5, and one too large for
// any integer type here gets the same message as 101. Control characters are shown escaped and a
// very long word is cut, which keeps the message on one line.
const Bad bads[] = {
    {{"--count"}, COUNT},
    {{"--count", "0"}, COUNT ", found \"0\""},
    {{"--count", "101"}, COUNT ", found \"101\""},
    {{"--count", ""}, COUNT ", found \"\""},
    {{"--count="}, COUNT ", found \"\""},
    {{"--count", "+5"}, COUNT ", found \"+5\""},
    {{"--count", "-5"}, COUNT ", found \"-5\""},
    {{"--count", " 5"}, COUNT ", found \" 5\""},
    {{"--count", "5x"}, COUNT ", found \"5x\""},
    {{"--count", "5.0"}, COUNT ", found \"5.0\""},
    {{"--count", "0x10"}, COUNT ", found \"0x10\""},
    {{"--count", "1e2"}, COUNT ", found \"1e2\""},
    {{"--count", "99999999999999999999"}, COUNT ", found \"99999999999999999999\""},
    {{"--count", "5\n"}, COUNT ", found \"5\\n\""},
    {{"--big", "1000000000001"},
     "--big needs a whole number from 0 to 1000000000000, found \"1000000000001\""},
    {{"--ratio"}, RATIO},
    {{"--ratio", "2.5"}, RATIO ", found \"2.5\""},
    {{"--ratio", "0.25"}, RATIO ", found \"0.25\""},
    {{"--ratio", "1e0"}, RATIO ", found \"1e0\""},
    {{"--ratio", "-1"}, RATIO ", found \"-1\""},
    {{"--ratio", "nan"}, RATIO ", found \"nan\""},
    {{"--ratio", "inf"}, RATIO ", found \"inf\""},
    {{"--ratio", "."}, RATIO ", found \".\""},
    {{"--ratio", "1.2.3"}, RATIO ", found \"1.2.3\""},
    {{"--name"}, "--name needs a file name"},
    {{"--name", ""}, "--name needs a file name, found \"\""},
    {{"--flag=yes"}, "--flag takes no value"},
    {{"--count", "5", "--count", "6"}, "--count given twice"},
    {{"--flag", "--flag"}, "--flag given twice"},
    {{"--unknown"}, "unknown option \"--unknown\""},
    {{"--unknown=5"}, "unknown option \"--unknown=5\""},
    {{"-c"}, "unknown option \"-c\""},
    {{"--Count", "5"}, "unknown option \"--Count\""},
    {{std::string(1000, '-')}, "unknown option \"----------------------------------------\"…"},
    // The first thing wrong is named, even before a later --help.
    {{"--count", "abc", "--help"}, COUNT ", found \"abc\""},
};

TEST(CommandLine, AWrongArgumentIsNamedInOneLineWithStatus2) {
   for (const Bad& bad : bads) {
      const Parsed parsed = parse(bad.arguments);
      EXPECT_EQ(parsed.status, 2) << bad.message;
      EXPECT_EQ(parsed.out, "") << bad.message;
      EXPECT_EQ(parsed.err, std::string("tool: ") + bad.message + "; try --help\n");
   }
}

TEST(CommandLine, OperandsAreWrongWhereNoneAreTaken) {
   // In both command lines the last word is the one refused, so back() gives the word the message
   // must quote; --flag before it is accepted.
   for (const Arguments& arguments : {Arguments{"file.txt"}, Arguments{"--flag", "-"}}) {
      const Parsed parsed = parse(arguments, false);
      EXPECT_EQ(parsed.status, 2);
      EXPECT_EQ(parsed.err, "tool: unexpected argument \"" + arguments.back() + "\"; try --help\n");
   }
   // "--" ends the options only where operands are taken.
   EXPECT_EQ(parse({"--"}, false).err, "tool: unknown option \"--\"; try --help\n");
}

TEST(CommandLine, HelpAndVersionOnStandardOutput) {
   for (const Arguments& arguments :
        {Arguments{"-h"}, Arguments{"--help"}, Arguments{"--count", "5", "-h", "--bad"}}) {
      // Parsing ends at the help option, so the unknown --bad after it is not reported. A wrong
      // argument before --help wins instead, as the last row of bads shows.
      const Parsed parsed = parse(arguments);
      EXPECT_EQ(parsed.status, 0);
      EXPECT_EQ(parsed.out, usage);
      EXPECT_EQ(parsed.err, "");
   }
   const Parsed version = parse({"--version"});
   EXPECT_EQ(version.status, 0);
   EXPECT_EQ(version.out, std::string("tool ") + ZKR_VERSION + "\n");
   EXPECT_EQ(version.err, "");
}

TEST(CommandLine, WrongsOfTheToolItselfInTheSameShape) {
   CommandLine line("tool", usage);
   Capture capture;
   // The call both prints the message and returns the status 2, and it needs no parse before it.
   EXPECT_EQ(line.wrong("--save goes with --run"), 2);
   EXPECT_EQ(capture.errors(), "tool: --save goes with --run; try --help\n");
}

} // namespace
