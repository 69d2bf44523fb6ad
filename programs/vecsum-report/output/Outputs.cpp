#include "programs/vecsum-report/output/Outputs.h"

#include <iostream>
#include <sstream>

namespace vecsum {

bool Outputs::open(std::optional<OutputFile>& file, const std::string& path,
                   const std::string& program) {
   file.emplace(path);
   if (file->good())
      return true;
   std::cerr << program << file->failure() << '\n';
   return false;
}

int Outputs::write(std::optional<OutputFile>& chart, const std::function<void(std::ostream&)>& draw,
                   const std::string& text, const std::string& program) {
   int status = 0;
   if (chart && chart->good()) {
      std::ostringstream svg;
      draw(svg);
      if (!chart->write(svg.str()) || !chart->close()) {
         std::cerr << program << chart->failure() << '\n';
         status = 1;
      }
   } else if (chart) {
      status = 1; // named when it was opened
   }
   OutputFile out = OutputFile::standardOutput();
   if (!out.write(text)) {
      std::cerr << program << out.failure() << '\n';
      status = 1;
   }
   return status;
}

} // namespace vecsum
