#pragma once

// What vecsum-peers prints: the context of the run, then per sum the tables
// of both protocols and of the floor, the places of the buffers, the goals
// and the worst cells, in Markdown.

#include "benchmarks/peers/Protocol.h"

namespace peers {

void printTables(const Options& options, int core, const Measurements& m);

} // namespace peers
