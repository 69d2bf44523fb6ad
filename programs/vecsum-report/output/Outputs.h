#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "programs/vecsum-report/output/Writer.h"
#include "programs/vecsum-report/system/OutputFile.h"

namespace vecsum {

// The one way both commands put out what they made: the chart to its file,
// then the text (table, JSON or Markdown) to standard output, each failure
// named on standard error after `program` ("vecsum-report: ").
class Outputs {
public:
   // Opens the file `path` for results into `file`; false after a message
   // when that fails.
   static bool open(std::optional<OutputFile>& file, const std::string& path,
                    const std::string& program);

   // Before inputs are read: the chart's file `svg` opened into `chart`
   // where named (a failure named, the text still to come), then whether an
   // output would be written over one of `inputs` ("-" for standard input).
   // False after naming the collision.
   static bool openBeside(std::optional<OutputFile>& chart, const std::string& svg,
                          const std::vector<std::string>& inputs, const std::string& program);

   // The chart drawn by `draw` into `chart` when there is one, then `text` to
   // standard output. 0, or 1 after a message for each destination that
   // failed; a failed chart (or one that could not be opened, named then)
   // does not keep the text from standard output.
   static int write(std::optional<OutputFile>& chart,
                    const std::function<void(std::ostream&)>& draw, const std::string& text,
                    const std::string& program);

   // The same of `report`: its text written by `text`, its chart by `chart`.
   template <typename Report>
   static int write(std::optional<OutputFile>& chartFile, const Writer<Report>& chart,
                    const Writer<Report>& text, const Report& report, const std::string& program) {
      std::ostringstream written;
      text.write(written, report);
      return write(
          chartFile, [&](std::ostream& svg) { chart.write(svg, report); }, written.str(), program);
   }
};

} // namespace vecsum
