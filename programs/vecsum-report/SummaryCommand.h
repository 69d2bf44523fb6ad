#pragma once

namespace vecsum {

// The summary of runs, `vecsum-report [OPTION...] [FILE...]`: reads the runs
// of files or takes them (--run), refuses unlike or repeated runs and writes
// the summary. Returns the exit status.
class SummaryCommand {
public:
   static int run(int argc, char** argv);
};

} // namespace vecsum
