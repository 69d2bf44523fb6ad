/*
 * Pins the text that the benchmark prints for its results, down to tabs, blank lines and digits.
 * One table of chosen values is printed both to a string stream and to standard output and
 * compared with a single expected text, so the two forms of printReport cannot drift apart. A last
 * test puts one value at a time into a table of zeros to check the number notation by itself. The
 * output for standard output is captured, and the stream's precision is put back afterwards
 * because printing changes it.
 */
#include "programs/vecsum-bench/Report.h"

#include "tests/support/Capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

namespace {

// Every cell gets its own value: idx = 18 * sum + 6 * style + size + 1 cycles,
// idx / 100 seconds; two rows of cycles hold the values where the notation
// changes.
BenchmarkResults chosenResults() {
   // With 36 different numbers, a cell printed in the wrong row, column or table changes the text.
   // The last cell, for example, has idx 18 + 12 + 5 + 1 = 36 and prints as 36 cycles and 0.36
   // seconds.
   BenchmarkResults results{};
   for (int sum = 0; sum < 2; ++sum)
      for (int style = 0; style < 3; ++style)
         for (int size = 0; size < 6; ++size) {
            const int idx = 18 * sum + 6 * style + size + 1;
            results.cycles[sum][style][size] = idx;
            results.cpuTime[sum][style][size] = idx / 100.0;
         }
   // With two digits, the general notation turns to an exponent when the decimal exponent is 2 or
   // more, or below -4: 99 stays, 99.6 rounds up to 1e+02, 0.000123 stays decimal and 0.0000123
   // becomes 1.2e-05.
   const long double notation[2][6] = {{123, 56, 99.6L, 1e8L, 4.5L, 12.3L},
                                       {0.000123L, 0.0000123L, 0, std::ldexp(1.0L, 63), 99, 100}};
   for (int style = 0; style < 2; ++style)
      for (int size = 0; size < 6; ++size)
         results.cycles[0][style][size] = notation[style][size];
   return results;
}

const std::string expectedReport = "CPU cycles\n"
                                   "addition of 2 vectors\n"
                                   "size\t\t10\t100\t510\t515\t2000\t5000\n"
                                   "dynamic vectors\t1.2e+02\t56\t1e+02\t1e+08\t4.5\t12\n"
                                   "overloaded ops.\t0.00012\t1.2e-05\t0\t9.2e+18\t99\t1e+02\n"
                                   "pure c\t\t13\t14\t15\t16\t17\t18\n"
                                   "\n"
                                   "addition of 10 vectors\n"
                                   "size\t\t10\t100\t510\t515\t2000\t5000\n"
                                   "dynamic vectors\t19\t20\t21\t22\t23\t24\n"
                                   "overloaded ops.\t25\t26\t27\t28\t29\t30\n"
                                   "pure c\t\t31\t32\t33\t34\t35\t36\n"
                                   "\n"
                                   "CPU time\n"
                                   "addition of 2 vectors\n"
                                   "size\t\t10\t100\t510\t515\t2000\t5000\n"
                                   "dynamic vectors\t0.01\t0.02\t0.03\t0.04\t0.05\t0.06\n"
                                   "overloaded ops.\t0.07\t0.08\t0.09\t0.1\t0.11\t0.12\n"
                                   "pure c\t\t0.13\t0.14\t0.15\t0.16\t0.17\t0.18\n"
                                   "\n"
                                   "addition of 10 vectors\n"
                                   "size\t\t10\t100\t510\t515\t2000\t5000\n"
                                   "dynamic vectors\t0.19\t0.2\t0.21\t0.22\t0.23\t0.24\n"
                                   "overloaded ops.\t0.25\t0.26\t0.27\t0.28\t0.29\t0.3\n"
                                   "pure c\t\t0.31\t0.32\t0.33\t0.34\t0.35\t0.36\n";

TEST(Report, IsPinnedLineByLine) {
   std::ostringstream out;
   printReport(out, chosenResults());
   EXPECT_EQ(out.str(), expectedReport);
}

TEST(Report, GoesToStandardOutputAndLeavesPrecisionTwo) {
   // printReport leaves the precision of std::cout at 2, so the old value is kept here and
   // restored below for whatever prints next in this process.
   const auto precision = std::cout.precision();
   std::string written;
   {
      // The capture ends with this block, so later failure messages go to the real streams again.
      Capture capture;
      printReport(chosenResults());
      written = capture.output();
      EXPECT_EQ(capture.errors(), "");
      EXPECT_EQ(std::cout.precision(), 2);
   }
   std::cout.precision(precision);
   EXPECT_EQ(written, expectedReport);
}

TEST(Report, CellsUseTheGeneralNotationAtTwoDigits) {
   const struct {
      long double value;
      const char* text;
   } cases[] = {{123, "1.2e+02"},
                {56, "56"},
                {99.6L, "1e+02"},
                {1e8L, "1e+08"},
                {4.5L, "4.5"},
                {12.3L, "12"},
                {0.000123L, "0.00012"},
                {0.0000123L, "1.2e-05"},
                {0, "0"},
                {999, "1e+03"},
                {std::ldexp(1.0L, 64) - 1, "1.8e+19"},
                {5.1e9L, "5.1e+09"}};
   for (const auto& c : cases) {
      BenchmarkResults results{};
      // The very last cell of the second cycles table, indexes 1, 2 and 5. The other cells stay 0,
      // which makes the whole expected row predictable.
      results.cycles[1][2][5] = c.value;
      std::ostringstream out;
      printReport(out, results);
      const std::string text = out.str();
      // The last cell of the "pure c" row of the second cycles table.
      const std::string row = "pure c\t\t0\t0\t0\t0\t0\t" + std::string(c.text) + "\n\n";
      EXPECT_NE(text.find(row), std::string::npos) << c.text;
   }
}

} // namespace
