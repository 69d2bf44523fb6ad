#pragma once

namespace vecsum {

// `vecsum-report compare`: reads or takes the runs of BASE and NEW, refuses
// unlike runs, compares them and writes the comparison.
class CompareCommand {
public:
   // `argv[0]` is the word "compare". Returns the exit status.
   static int run(int argc, char** argv);
};

} // namespace vecsum
