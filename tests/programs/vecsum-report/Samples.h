#pragma once

#include <cctype>
#include <cmath>
#include <cstddef>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "programs/common/Cell.h"
#include "programs/common/Layout.h"
#include "programs/vecsum-bench/Report.h"
#include "programs/vecsum-report/compare/Comparison.h"
#include "programs/vecsum-report/input/Readings.h"
#include "programs/vecsum-report/input/ReadingsReader.h"
#include "programs/vecsum-report/output/ContextLines.h"
#include "programs/vecsum-report/summary/Summary.h"

// Readings and texts that tests start from.
class Samples {
public:
   // Every cycles cell of a row is (style + 1) million and every CPU-time cell
   // (style + 1) / 2 seconds: the report shows "1e+06", "2e+06", "3e+06" and
   // "0.5", "1", "1.5".
   static BenchmarkResults plain() {
      BenchmarkResults results{};
      for (int sum = 0; sum < vecsum::Layout::sumCount; ++sum)
         for (int style = 0; style < vecsum::Layout::styleCount; ++style)
            for (int size = 0; size < vecsum::Layout::sizeCount; ++size) {
               results.cycles[sum][style][size] = (style + 1) * 1e6L;
               results.cpuTime[sum][style][size] = (style + 1) * 0.5L;
            }
      return results;
   }

   // `runs` with every reading of run `run` times `factor`, in whole cycles.
   static std::vector<vecsum::Readings> scaled(std::vector<vecsum::Readings> runs, std::size_t run,
                                               long double factor) {
      for (int sum = 0; sum < vecsum::Layout::sumCount; ++sum)
         for (int style = 0; style < vecsum::Layout::styleCount; ++style)
            for (int size = 0; size < vecsum::Layout::sizeCount; ++size)
               runs[run].results.cycles[sum][style][size] =
                   std::round(runs[run].results.cycles[sum][style][size] * factor);
      return runs;
   }

   // A run whose readings are `cycles` and `nanoseconds` per element in
   // every cell, times (style + 1) and, for the sum of 10 vectors, times 10.
   static vecsum::Readings perElement(long repetitions, long double cycles,
                                      long double nanoseconds) {
      vecsum::Readings run;
      run.repetitions = repetitions;
      run.processor = "Test processor";
      run.compiler = "Test compiler 1.0";
      run.flags = "-O3";
      run.taken = "2024-01-02T03:04:05Z";
      for (int sum = 0; sum < vecsum::Layout::sumCount; ++sum)
         for (int style = 0; style < vecsum::Layout::styleCount; ++style)
            for (int size = 0; size < vecsum::Layout::sizeCount; ++size) {
               const long double elements =
                   static_cast<long double>(repetitions) * vecsum::Layout::size(size);
               const long double factor = (style + 1) * (sum == 0 ? 1 : 10);
               run.results.cycles[sum][style][size] = cycles * factor * elements;
               run.results.cpuTime[sum][style][size] = nanoseconds * factor * elements / 1e9L;
            }
      return run;
   }

   // How many of the 36 cells of a comparison have `verdict`.
   static int verdicts(const vecsum::Comparison& comparison, vecsum::Comparison::Verdict verdict) {
      int n = 0;
      for (const auto& [sum, style, size] : vecsum::Cell::all())
         n += comparison.row(sum, style, size).verdict == verdict;
      return n;
   }

   static std::string report(const BenchmarkResults& results) {
      std::ostringstream text;
      printReport(text, results);
      return text.str();
   }

   // The significant digits of a figure as %g writes it: "0.0012" has 2,
   // "1.5e+06" 2, "123.25" 5.
   static std::size_t significantDigits(const std::string& figure) {
      std::size_t digits = 0;
      bool leading = true;
      for (const char c : figure.substr(0, figure.find('e'))) {
         if (!std::isdigit(static_cast<unsigned char>(c)))
            continue;
         leading = leading && c == '0';
         digits += leading ? 0 : 1;
      }
      return digits;
   }

   // How many times `what` stands in `text`, overlaps included.
   static std::size_t occurrences(const std::string& text, const std::string& what) {
      std::size_t n = 0;
      for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
         ++n;
      return n;
   }

   static std::vector<std::string> lines(const std::string& text) {
      std::vector<std::string> result;
      std::istringstream in(text);
      for (std::string line; std::getline(in, line);)
         result.push_back(line);
      return result;
   }

   // The lines, each ended by a newline.
   static std::string joined(const std::vector<std::string>& lines) {
      std::string text;
      for (const std::string& line : lines)
         text += line + '\n';
      return text;
   }

   // The runs in saved readings (or reports); fails the test when they do
   // not read back.
   static std::vector<vecsum::Readings> readBack(const std::string& text) {
      std::istringstream in(text);
      std::vector<vecsum::Readings> runs;
      const auto error = vecsum::ReadingsReader().read(in, "saved", runs);
      EXPECT_FALSE(error) << error->message();
      return runs;
   }

   // The value of the context line "# key: value" of a summary or a
   // comparison; "(none)" where there is none.
   static std::string contextValue(const std::string& text, const std::string& key) {
      for (const std::string& line : lines(text))
         if (line.rfind("# " + key + ": ", 0) == 0)
            return line.substr(key.size() + 4);
      return "(none)";
   }

   // The line `key` of the context of `summary`, as every writer takes it;
   // none where there is none.
   static std::optional<vecsum::ContextLines::Line> line(const vecsum::Summary& summary,
                                                         const std::string& key) {
      for (const vecsum::ContextLines::Line& line : vecsum::ContextLines::of(summary))
         if (line.key == key)
            return line;
      return std::nullopt;
   }

   // Its value as the table shows it; "(none)" where there is no such line.
   static std::string contextValue(const vecsum::Summary& summary, const std::string& key) {
      const std::optional<vecsum::ContextLines::Line> found = line(summary, key);
      return found ? vecsum::ContextLines::shown(found->value) : "(none)";
   }

   // Standard error without the warnings of runs taken (lines
   // "vecsum-report: warning: ..." or "vecsum-report compare: warning: ...").
   static std::string withoutWarnings(const std::string& errors) {
      std::string kept;
      for (const std::string& line : lines(errors))
         if (line.rfind("vecsum-report: warning: ", 0) != 0 &&
             line.rfind("vecsum-report compare: warning: ", 0) != 0)
            kept += line + '\n';
      return kept;
   }

   // The warnings of runs taken on standard error, without the program's name.
   static std::vector<std::string> warnings(const std::string& errors) {
      std::vector<std::string> found;
      for (const std::string& line : lines(errors))
         for (const std::string prefix :
              {"vecsum-report: warning: ", "vecsum-report compare: warning: "})
            if (line.rfind(prefix, 0) == 0)
               found.push_back(line.substr(prefix.size()));
      return found;
   }

   // The fields of a tab-separated line; an empty last field counts too.
   static std::vector<std::string> fields(const std::string& line) {
      std::vector<std::string> result;
      std::istringstream in(line);
      for (std::string field; std::getline(in, field, '\t');)
         result.push_back(field);
      if (!line.empty() && line.back() == '\t')
         result.push_back("");
      return result;
   }

   // The lines of a table without its context lines ("# ...").
   static std::vector<std::string> rows(const std::string& tsv) {
      std::vector<std::string> result;
      for (const std::string& line : lines(tsv))
         if (line.rfind("# ", 0) != 0)
            result.push_back(line);
      return result;
   }
};
