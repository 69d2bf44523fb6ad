/*
 * Opens the chart's file, checks for collisions and later writes the results, with the optional
 * chart file carrying the state between the steps. Empty means no chart was asked for; present but
 * not good means that opening failed and was already reported. openBeside() therefore has to run
 * before write().
 */
#include "programs/vecsum-report/output/Outputs.h"

#include <iostream>
#include <sstream>

#include "programs/vecsum-report/system/Destinations.h"
#include "programs/vecsum-report/system/Exit.h"

namespace vecsum {

bool Outputs::open(std::optional<OutputFile>& file, const std::string& path,
                   const std::string& program) {
   file.emplace(path);
   if (file->good())
      return true;
   std::cerr << program << file->failure() << '\n';
   return false;
}

bool Outputs::openBeside(std::optional<OutputFile>& chart, const std::string& svg,
                         const std::vector<std::string>& inputs, const std::string& program) {
   // The result of open() is ignored on purpose: the failed file stays in `chart`, and write()
   // turns it into the exit status.
   if (!svg.empty())
      open(chart, svg, program);
   Destinations destinations;
   if (chart)
      destinations.output("--svg", *chart);
   destinations.standardOutput();
   for (const std::string& input : inputs)
      destinations.input(input);
   const std::string collision = destinations.collision();
   if (collision.empty())
      return true;
   std::cerr << program << collision << "; try --help\n";
   return false;
}

int Outputs::write(std::optional<OutputFile>& chart, const std::function<void(std::ostream&)>& draw,
                   const std::string& text, const std::string& program) {
   int status = 0;
   if (chart && chart->good()) {
      // Drawn into memory first, so the file receives the chart in one write.
      std::ostringstream svg;
      draw(svg);
      // Closing is checked too, since buffered output may fail only then.
      if (!chart->write(svg.str()) || !chart->close()) {
         std::cerr << program << chart->failure() << '\n';
         status = Exit::cannotWrite;
      }
   } else if (chart) {
      status = Exit::cannotWrite; // named when it was opened
   }
   OutputFile out = OutputFile::standardOutput();
   if (!out.write(text)) {
      std::cerr << program << out.failure() << '\n';
      status = Exit::cannotWrite;
   }
   return status;
}

} // namespace vecsum
