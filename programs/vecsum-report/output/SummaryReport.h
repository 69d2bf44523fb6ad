#pragma once

#include <vector>

#include "programs/vecsum-report/input/Readings.h"
#include "programs/vecsum-report/summary/Summary.h"

namespace vecsum {

// What the writers of a summary write from: the summary, the runs it
// summarises (the Google Benchmark JSON gives each run), and whether they
// were taken here (it then describes this machine too).
struct SummaryReport {
   const Summary& summary;
   const std::vector<Readings>& runs;
   bool here;
};

} // namespace vecsum
