#pragma once

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "programs/common/Format.h"
#include "programs/vecsum-report/input/Readings.h"
#include "programs/vecsum-report/input/ReadingsReader.h"
#include "programs/vecsum-report/input/RunKeys.h"
#include "programs/vecsum-report/input/SavedReadings.h"
#include "programs/vecsum-report/system/OutputFile.h"

namespace vecsum {

// The destination of --save (and --save-base, --save-new): never replaced
// by mistake. An existing regular file that holds saved readings gets the
// new runs after its own, provided they are alike (RunKeys); one that holds
// anything else, or runs unlike the new ones, is refused unless --force
// allows replacing it. An empty file, a pipe or a device is simply written.
class SaveFile {
public:
   enum Status { opened = 0, cannotWrite = 1, refused = 2 };

   // Opens `path` into `file`. `existing` gets the runs the file holds, to
   // which the new ones are appended; `message` what went wrong (or, when
   // runs are appended, a notice to show).
   static Status open(std::optional<OutputFile>& file, const std::string& path, bool force,
                      std::vector<Readings>& existing, std::string& message);

   // Why `run` may not go after the runs `existing` of the file `path`;
   // empty when it may.
   static std::string unlike(const std::vector<Readings>& existing, const Readings& run,
                             const std::string& path);
};

} // namespace vecsum
